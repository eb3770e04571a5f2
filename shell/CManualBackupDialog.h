#pragma once
// "Backup Manual": the backup type of a manual start, full or the project's own kind (incremental or
// differential). The second kind needs the project's file catalogue: without LastFilesList.lst only
// "Backup Full" can be chosen. Modal, window thread only.

#include <QDialog>

class CBkProject;
class QCheckBox;
class QRadioButton;

class CManualBackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit CManualBackupDialog(CBkProject* project, QWidget* parent = nullptr);

    CBkProject* m_pProject;
    int m_nType = 1;        // 0 "Backup Full", 1 the project's own kind
    int m_bCopyToTarget = 1;
    bool m_bShowCopy = false;

    // Title, caption of the second kind, and what the project allows; call before showing.
    void OnInitDialog();

    QRadioButton* FullButton() const { return m_radFull; }
    QRadioButton* OwnKindButton() const { return m_radOwnKind; }

public slots:
    void accept() override;

private:
    QRadioButton* m_radFull;
    QRadioButton* m_radOwnKind;
    QCheckBox* m_chkCopy;
};
