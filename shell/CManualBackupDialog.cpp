/*
 * Lets the user choose between a full backup and the project's own kind, incremental or
 * differential. The constructor builds the controls first, because ShowProject then fills them
 * from the project and the members m_nType and m_bCopyToTarget. Those members change on OK, when
 * accept reads the controls back; Cancel goes straight to reject.
 */
#include "shell/CManualBackupDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/FilesFolders.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkProject.h"
#include "projects/project/ProjectFileNames.h"

CManualBackupDialog::CManualBackupDialog(const CBkProject& project, QWidget* parent) : QDialog(parent) {
    BuildControls();
    ShowProject(project);
}

void CManualBackupDialog::BuildControls() {
    // Both radio buttons have this box as parent, which makes Qt treat them as mutually exclusive.
    auto* group = new QGroupBox(QStringLiteral(" Elegir tipo de Backup "), this);
    m_radFull = new QRadioButton(QStringLiteral("Backup Full"), group);
    gui::SetControlId(m_radFull, 1160);
    m_radOwnKind = new QRadioButton(QStringLiteral("Backup Incremental"), group);
    gui::SetControlId(m_radOwnKind, 1161);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_radFull);
    groupLayout->addWidget(m_radOwnKind);
    m_chkCopy = new QCheckBox(QStringLiteral("Copiar a Destino"), this);
    gui::SetControlId(m_chkCopy, 1307);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(cancel, 2);
    // Bound to this class's accept, so the choices are stored before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &CManualBackupDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(group);
    left->addWidget(m_chkCopy);
    auto* right = new QVBoxLayout;
    right->addWidget(ok);
    right->addWidget(cancel);
    right->addStretch();
    // Installing this layout on the dialog and adding the two columns to it gives the parentless
    // layouts an owner.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
}

void CManualBackupDialog::ShowProject(const CBkProject& project) {
    setWindowTitle(QString::fromStdString("Manual backup project [" + project.GetName() + "]"));
    const bool differential = project.PrjType == projects::BackupType::Differential;
    m_radOwnKind->setText(QString::fromStdString(std::string(differential ? "Diferencial " : "Incremental") + " Backup"));
    // Without a catalogue file in the project folder only a full backup can be chosen, and a type
    // preset to another value is forced to 0 before the button is checked.
    if (!common::FileExists(project.GetFolderPath() + "/" + projects::kCatalogueFileName)) {
        m_radOwnKind->setEnabled(false);
        m_nType = 0;
    }
    (m_nType == 0 ? m_radFull : m_radOwnKind)->setChecked(true);
    m_chkCopy->setChecked(m_bCopyToTarget != 0);
    // No caller offers the copy choice: its box stays hidden, and OK reads it as it was set here.
    m_chkCopy->hide();
    m_chkCopy->setEnabled(false);
    // Runs after the copy box is hidden, so the dialog's size leaves no room for it.
    adjustSize();
}

void CManualBackupDialog::accept() {
    // Type 0 is full, 1 the project's own kind. The members are written before QDialog::accept
    // ends the dialog, so they are current when its result is delivered.
    m_nType = m_radFull->isChecked() ? 0 : 1;
    m_bCopyToTarget = m_chkCopy->isChecked() ? 1 : 0;
    QDialog::accept();
}
