#pragma once
// The password question of the archive jobs (dialog 360): first asked with OK and "Cancelar";
// after a wrong password ("Invalid password") also with "Saltar", which passes over the file, and
// where a job goes on over many files also with "Saltar Todos", which passes over the rest of the
// files that password does not open. Shared by the restore and the archive windows.

#include <QDialog>

class QLineEdit;

class CZkBkPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // The answers exec() gives.
    enum Result { Ok = 1, Skip = 7, Cancel = 2, SkipRest = 8 };

    // `offerSkipRest` adds "Saltar Todos" to a retry.
    CZkBkPasswordDlg(bool retry, QWidget* owner, bool offerSkipRest = false);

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
