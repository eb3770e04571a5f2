/*
 * Asks for a password and ends with the code of the button pressed. The constructor decides by
 * `retry` which buttons exist, and every button except OK closes the dialog directly. OK goes
 * through OnOk, which closes it only when the typed text passes the check. The caller then reads
 * the text with Password, which works while the dialog object lives.
 */
#include "restore/dialogs/CZkBkPasswordDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/stored/TypedValues.h"

CZkBkPasswordDlg::CZkBkPasswordDlg(bool retry, QWidget* owner, bool offerSkipRest) : QDialog(owner) {
    setWindowTitle(retry ? QStringLiteral("Invalid password") : QStringLiteral("Ingresar Password"));
    setWindowIcon(QApplication::windowIcon());
    auto* label = new QLabel(QStringLiteral("Password:"), this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(260);
    gui::SetControlId(m_password, 1356);
    label->setBuddy(m_password);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK also answers Enter in the edit, so that key passes through the
    // check in OnOk too.
    ok->setDefault(true);
    gui::SetControlId(ok, Ok);
    connect(ok, &QPushButton::clicked, this, &CZkBkPasswordDlg::OnOk);
    buttons->addWidget(ok);
    // In the first question "Saltar" is not there and "Cancelar" takes its place.
    if (retry) {
        auto* skip = new QPushButton(QStringLiteral("Saltar"), this);
        gui::SetControlId(skip, Skip);
        connect(skip, &QPushButton::clicked, this, [this] { done(Skip); });
        buttons->addWidget(skip);
        // Looked at only inside the retry branch: on a first question `offerSkipRest` changes
        // nothing.
        if (offerSkipRest) {
            auto* skipRest = new QPushButton(QStringLiteral("Saltar Todos"), this);
            skipRest->setToolTip(QStringLiteral("Saltar este archivo y los demás que esta contraseña no abre"));
            gui::SetControlId(skipRest, SkipRest);
            connect(skipRest, &QPushButton::clicked, this, [this] { done(SkipRest); });
            buttons->addWidget(skipRest);
        }
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    gui::SetControlId(cancel, Cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancel); });
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addLayout(buttons);
    m_password->setFocus();
    gui::PlaceDialog(this, owner);
}

void CZkBkPasswordDlg::OnOk() {
    // The text is checked as UTF-8. On a refusal the message carries this dialog's own title, so
    // on a retry its caption is "Invalid password"; the typed text stays in the edit to be
    // corrected.
    if (const platform::Status checked = projects::CheckTypedPassword(m_password->text().toStdString()); !checked) {
        gui::AskMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(common::SpanishErrorText(checked.GetError())),
                           QMessageBox::Ok, this);
        m_password->setFocus();
        return;
    }
    done(Ok);
}

// The edit belongs to the dialog, so its text can still be read after exec() has returned and the
// window is hidden.
QString CZkBkPasswordDlg::Password() const { return m_password->text(); }
