#pragma once
// "Introducir Password": the project's password, typed twice, and whether it enciphers with AES-256.
// A password already set is never shown: the edits hold a stand-in for it, and leaving both
// untouched keeps it (Keeps()). Emptying them removes it. Window thread only.

#include <string>

#include <QDialog>

#include "platform/zip/ZipPassword.h"

class QCheckBox;
class QLineEdit;

class CPasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum Control { kPassword = 1356, kConfirm = 1357, kStrong = 1373 };

    // `storedPassword`: the stored password in clear, for the warning that ticking strong
    // encryption alone may raise (empty when there is none or it cannot be read).
    CPasswordDialog(bool hasPassword, bool strongEncryption, QWidget* owner,
                    const platform::zip::ZipPassword& storedPassword = {});

    // After OK: nothing was typed, so the stored password stays as it is (only the strength may
    // have changed).
    bool Keeps() const { return m_keeps; }
    // After OK, unless Keeps(): the new password (empty: none).
    const std::string& Password() const { return m_password; }
    // After OK: strong encryption, only ever with a password.
    bool Strong() const { return m_strong; }

    // Refuses two different texts ("Passwords diferentes!") and a password with a line break or
    // another control character, keeping the dialog open. A strong-encryption password other
    // programs cannot open is kept only once the person, asked, keeps it: one typed, or the stored
    // one when strong encryption is ticked alone.
    void accept() override;

private:
    bool m_hadPassword;
    bool m_wasStrong;
    platform::zip::ZipPassword m_storedPassword;
    QLineEdit* m_passwordEdit;
    QLineEdit* m_confirmEdit;
    QCheckBox* m_strongCheck;
    bool m_keeps = false;
    std::string m_password;
    bool m_strong = false;
};
