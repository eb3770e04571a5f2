#pragma once
// The password question of the archive jobs (dialog 360): first asked with OK and "Cancelar";
// after a wrong password ("Invalid password") also with "Saltar", which passes over the file.
// Shared by the restore and the archive windows.

#include <QDialog>

class QLineEdit;

class CZkBkPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // The answers exec() gives.
    enum Result { Ok = 1, Skip = 7, Cancel = 2 };

    CZkBkPasswordDlg(bool retry, QWidget* owner);

    // The password typed; read only after OK.
    QString Password() const;

    // Esc and the window's close button answer as "Cancelar".
    void reject() override { done(Cancel); }

private:
    // OK: a password with a line break or another control character (a pasted line) is refused
    // with a message, and the question stays.
    void OnOk();

    QLineEdit* m_password;
};
