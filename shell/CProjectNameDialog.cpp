/*
 * Asks for one name and hands it back through Name(). The constructor fills the edit with the
 * proposal, and OK runs accept(), which stores the text only once it passes the check. After a
 * cancel Name() therefore still gives the proposal.
 */
#include "shell/CProjectNameDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/ProjectNames.h"
#include "shell/ProgramIcon.h"

CProjectNameDialog::CProjectNameDialog(const QString& name, QWidget* parent) : QDialog(parent), m_name(name) {
    setWindowTitle(QStringLiteral("Indicarle un Nombre al Backup"));
    setWindowIcon(shell::ProgramIcon());

    auto* label = new QLabel(QStringLiteral("Nombre Backup"), this);
    m_edit = new QLineEdit(m_name, this);
    // A longer proposal is cut here, and a cut drops the selection, so selectAll() comes after.
    // m_name keeps the uncut text until OK.
    m_edit->setMaxLength(kMaxNameLength);
    m_edit->selectAll();
    gui::SetControlId(m_edit, 1140);
    label->setBuddy(m_edit);
    auto* note = new QLabel(QString::fromUtf8("ATENCIÓN: El nombre del proyecto se utilizará como nombre de carpeta"), this);
    note->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    gui::SetControlId(ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(cancel, 2);
    connect(ok, &QPushButton::clicked, this, &CProjectNameDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(note, 1, 1);
    grid->setColumnMinimumWidth(1, m_edit->fontMetrics().averageCharWidth() * 40);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // The grid and the button row are made without a parent; addLayout() gives them to this
    // layout, which the dialog owns.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CProjectNameDialog::accept() {
    const QString typed = m_edit->text();
    // The check gets UTF-8, while the edit's limit counts UTF-16 units: 60 "ñ" arrive as 120
    // bytes.
    if (const platform::Status named = projects::CheckTypedProjectName(typed.toStdString()); !named) {
        gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(common::SpanishErrorText(named.GetError())),
                           QMessageBox::Ok, this);
        m_edit->setFocus();
        return;
    }
    m_name = typed;
    // The base call closes the dialog as accepted; unqualified, it would call this method again.
    QDialog::accept();
}
