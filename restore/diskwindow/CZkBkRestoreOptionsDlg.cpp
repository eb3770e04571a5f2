/*
 * Shows five check boxes for what a restore brings back and turns them into a set of options. The
 * constructor fills the boxes from the options passed in and keeps a copy, so the caller's own
 * options stay untouched. While the box for files is off, its two refinements are disabled. OK
 * runs accept(), which keeps the dialog open until something to restore is ticked; Options() then
 * reads the boxes.
 */
#include "restore/diskwindow/CZkBkRestoreOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"

CZkBkRestoreOptionsDlg::CZkBkRestoreOptionsDlg(const CZkBkDiskReadThread::Options& options, QWidget* owner)
    : QDialog(owner), m_options(options) {
    setWindowTitle(QStringLiteral("Restaurar desde Archivo - Opciones"));
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    const auto add = [&](const char* text, int id, bool value, int indent = 0) {
        auto* check = new QCheckBox(QString::fromUtf8(text), this);
        gui::SetControlId(check, id);
        check->setChecked(value);
        // The two refinements of the restore of files stand below it, indented.
        auto* row = new QHBoxLayout;
        row->addSpacing(indent);
        row->addWidget(check);
        layout->addLayout(row);
        return check;
    };
    m_restoreFiles = add("Restaurar archivos desde Backup", 1334, options.bRestoreFiles);
    m_onlyModified = add("Restaurar solo archivos modificados", 1234, options.bOnlyModified, 20);
    m_askOnHddSave = add("Preguntar al Guardar archivos en HDD", 1237, options.bAskOnHddSave, 20);
    m_restoreConfig = add("Restaurar Proyecto Original", 1240, options.bRestoreProjectConfig);
    m_restoreState = add("Restaurar estado del Proyecto (lista de archivos)", 1235, options.bRestoreProjectState);
    connect(m_restoreFiles, &QCheckBox::toggled, this, &CZkBkRestoreOptionsDlg::FollowRestoreFiles);
    // The boxes got their values before the signal was connected, and toggled fires only on a
    // change, so the first state of the two refinements has to be set by hand.
    FollowRestoreFiles();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    gui::SetControlId(ok, 1);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    gui::SetControlId(cancel, 2);
    // accept() is virtual, so this connection reaches the override below and its check, although
    // it names QDialog's member.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    gui::PlaceDialog(this, owner);
}

// The two checks that refine the restore of files keep their values while it is off.
void CZkBkRestoreOptionsDlg::FollowRestoreFiles() {
    m_onlyModified->setEnabled(m_restoreFiles->isChecked());
    m_askOnHddSave->setEnabled(m_restoreFiles->isChecked());
}

QCheckBox* CZkBkRestoreOptionsDlg::Check(int id) const {
    // Only the five option boxes are searched; the id of another control, such as 1 for OK, gives
    // null.
    for (QCheckBox* check : {m_restoreFiles, m_onlyModified, m_askOnHddSave, m_restoreConfig, m_restoreState}) {
        if (gui::GetControlId(check) == id)
            return check;
    }
    return nullptr;
}

CZkBkDiskReadThread::Options CZkBkRestoreOptionsDlg::Options() const {
    // Starting from the copy kept by the constructor carries over the fields that have no box
    // here.
    CZkBkDiskReadThread::Options options = m_options;
    options.bRestoreFiles = m_restoreFiles->isChecked();
    options.bOnlyModified = m_onlyModified->isChecked();
    options.bAskOnHddSave = m_askOnHddSave->isChecked();
    options.bRestoreProjectConfig = m_restoreConfig->isChecked();
    options.bRestoreProjectState = m_restoreState->isChecked();
    return options;
}

void CZkBkRestoreOptionsDlg::accept() {
    // The two refinements do not count: with only 1234 ticked and files, settings and state off,
    // OK is refused. A disabled box still reports its tick, so counting it would accept a restore
    // of nothing.
    if (!m_restoreFiles->isChecked() && !m_restoreConfig->isChecked() && !m_restoreState->isChecked()) {
        gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Select items to restore!"),
                           QMessageBox::Ok, this);
        m_restoreFiles->setFocus();
        return;
    }
    QDialog::accept();
}
