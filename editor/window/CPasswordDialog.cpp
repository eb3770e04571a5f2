#include "editor/window/CPasswordDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/window/ArchivePasswordWarning.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/EncryptionNote.h"
#include "gui/widgets/MessageBox.h"
#include "projects/stored/TypedValues.h"

namespace {

// What the edits show for a password that is set: as many bullets as any password, never its text.
const QString kStandIn = QStringLiteral("********");

}  // namespace

CPasswordDialog::CPasswordDialog(bool hasPassword, bool strongEncryption, QWidget* owner,
                                 const platform::zip::ZipPassword& storedPassword)
    : QDialog(owner), m_hadPassword(hasPassword), m_wasStrong(strongEncryption), m_storedPassword(storedPassword) {
    setWindowTitle(QStringLiteral("Introducir Password"));
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_passwordEdit = new QLineEdit(this);
    m_confirmEdit = new QLineEdit(this);
    for (QLineEdit* edit : {m_passwordEdit, m_confirmEdit}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(32767);
        edit->setMinimumWidth(200);
        if (hasPassword)
            edit->setText(kStandIn);
        // Only what the person typed counts, not the stand-in.
        edit->setModified(false);
    }
    gui::SetControlId(m_passwordEdit, kPassword);
    gui::SetControlId(m_confirmEdit, kConfirm);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    form->addRow(QStringLiteral("Confirmar:"), m_confirmEdit);
    layout->addLayout(form);
    m_strongCheck = new QCheckBox(QStringLiteral("Encriptación Fuerte (AES 256)"), this);
    m_strongCheck->setChecked(strongEncryption);
    gui::SetControlId(m_strongCheck, kStrong);
    layout->addWidget(m_strongCheck);
    layout->addWidget(gui::NewEncryptionNote(this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDialog::reject);
    m_passwordEdit->setFocus();
}

void CPasswordDialog::accept() {
    const bool typed = m_passwordEdit->isModified() || m_confirmEdit->isModified();
    // A stand-in left in one edit is no confirmation of what was typed into the other.
    const bool bothTyped = m_passwordEdit->isModified() && m_confirmEdit->isModified();
    if (typed && ((m_hadPassword && !bothTyped) || m_passwordEdit->text() != m_confirmEdit->text())) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Passwords diferentes!"),
                           QMessageBox::Ok, this);
        m_passwordEdit->setFocus();
        return;
    }
    if (typed) {
        if (const platform::Status checked = projects::CheckTypedPassword(m_passwordEdit->text().toStdString());
            !checked) {
            gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                               QString::fromStdString(common::SpanishErrorText(checked.GetError())), QMessageBox::Ok, this);
            m_passwordEdit->setFocus();
            return;
        }
    }
    // The stored password meets the warning too when strong encryption is ticked alone.
    const bool strongTickedAlone = !typed && m_hadPassword && !m_wasStrong && m_strongCheck->isChecked();
    // The view handed over below only borrows characters, so the typed text needs a named string
    // that outlives the call.
    const std::string typedText = typed ? m_passwordEdit->text().toStdString() : std::string();
    if ((typed || strongTickedAlone) &&
        !editor::KeepArchivePassword(this, QStringLiteral("QuentoBackup"),
                                     typed ? std::string_view(typedText) : m_storedPassword.View(),
                                     m_strongCheck->isChecked())) {
        (typed ? static_cast<QWidget*>(m_passwordEdit) : m_strongCheck)->setFocus();
        // The dialog stays open with its edits as they were, the focus on whichever control raised
        // the question.
        return;
    }
    // Untouched edits change nothing, also a stored password this program could not read.
    m_keeps = !typed;
    // Empty both when the password is kept and when it is removed: a caller must ask Keeps()
    // before it reads an empty text as a removal.
    m_password = m_keeps ? std::string() : m_passwordEdit->text().toStdString();
    // Emptying both edits makes this false, and the strong setting is then dropped even if its box
    // is still ticked.
    const bool withPassword = m_keeps || !m_password.empty();
    m_strong = withPassword && m_strongCheck->isChecked();
    // Comes last because the caller's exec() returns once the dialog closes, and the results must
    // be in place by then.
    QDialog::accept();
}
