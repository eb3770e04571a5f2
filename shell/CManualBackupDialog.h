#pragma once
// "Backup Manual": the backup type of a manual start, full or the project's own kind (incremental or
// differential). The second kind needs the project's file catalogue: without LastFilesList.lst only
// "Backup Full" can be chosen. Complete after its constructor; modal, window thread only.

#include <QDialog>

class CBkProject;
class QCheckBox;
class QRadioButton;

class CManualBackupDialog : public QDialog {
    Q_OBJECT
public:
    // The title, the caption of the second kind and what can be chosen come from the project, read
    // here once.
    explicit CManualBackupDialog(const CBkProject& project, QWidget* parent = nullptr);

    // After OK: 0 "Backup Full", 1 the project's own kind.
    int Type() const { return m_nType; }
    bool CopyToTarget() const { return m_bCopyToTarget != 0; }

    QRadioButton* FullButton() const { return m_radFull; }
    QRadioButton* OwnKindButton() const { return m_radOwnKind; }

public slots:
    void accept() override;

private:
    void BuildControls();
    void ShowProject(const CBkProject& project);

    int m_nType = 1;
    int m_bCopyToTarget = 1;
    QRadioButton* m_radFull = nullptr;
    QRadioButton* m_radOwnKind = nullptr;
    QCheckBox* m_chkCopy = nullptr;
};
