#pragma once
// The question of the archive jobs about a file that is already there (dialog 284): the question,
// "Si", "No", "Cancelar" and "Aplicar a Todos". Shared by the restore and the archive windows.

#include <QDialog>

class QCheckBox;

class CZkBkQuestionDlg : public QDialog {
    Q_OBJECT
public:
    // The answers exec() gives.
    enum Result { Yes = 6, No = 7, Cancel = 2 };

    CZkBkQuestionDlg(const QString& caption, const QString& question, QWidget* owner);

    // "Aplicar a Todos" as the person left it; read only after Yes or No.
    bool ApplyToAll() const;

    // Esc and the window's close button answer as "Cancelar".
    void reject() override { done(Cancel); }

private:
    QCheckBox* m_applyToAll;
};
