#pragma once
// "Indicarle un Nombre al Backup": the name of a new or copied project. The name becomes the
// project's folder, so OK refuses what the rule for typed names refuses (an empty name, a "/" or "\"
// in it, ".", "..", control characters, blanks at the ends: projects::CheckTypedProjectName), each
// with a message, and the dialog stays open. Complete after its constructor; modal, window thread only.

#include <QDialog>
#include <QString>

class QLineEdit;

class CProjectNameDialog : public QDialog {
    Q_OBJECT
public:
    // The longest name the edit takes.
    static constexpr int kMaxNameLength = 60;

    // Shows `name` (the proposal), selected, so that typing replaces it.
    explicit CProjectNameDialog(const QString& name, QWidget* parent = nullptr);

    // After OK: the name as typed.
    const QString& Name() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }

public slots:
    void accept() override;

private:
    QString m_name;
    QLineEdit* m_edit = nullptr;
};
