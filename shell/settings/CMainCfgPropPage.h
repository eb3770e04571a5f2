#pragma once
// "Parametros Principales": the backup folder, the task limit, the priority, the temporary folder
// with what it is now, and the two logs' size limits, on the sheet's copy. OK refuses a backup
// folder that cannot be used and numbers out of their range, saying why.

#include <string>

#include "platform/core/Error.h"
#include "shell/settings/CConfigPage.h"

class CZkBkConfig;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CMainCfgPropPage : public CConfigPage {
    Q_OBJECT
public:
    enum Control {
        kBackupFolder = 1024,
        kBrowseBackup = 1025,
        kBrowseTemp = 1026,
        kLimitTasks = 1037,
        kTaskLimit = 1038,
        kPriority = 1039,
        kLimitBackupLog = 1041,
        kLimitConfigLog = 1042,
        kBackupLogSize = 1043,
        kConfigLogSize = 1044,
        kTempType = 1247,
        kTempFolder = 1249,
    };

    explicit CMainCfgPropPage(CZkBkConfig* config, QWidget* parent = nullptr);

    bool OnOK() override;
    void OnTempTypeChange();

private:
    void ShowTempFolder();
    bool Refuse(const QString& text, QLineEdit* field);

    CZkBkConfig* m_config;
    QLineEdit* m_backupFolder;
    QCheckBox* m_limitTasks;
    QLineEdit* m_taskLimit;
    QComboBox* m_priority;
    QComboBox* m_tempType;
    QLineEdit* m_tempFolder;
    QPushButton* m_browseTemp;
    QCheckBox* m_limitBackupLog;
    QLineEdit* m_backupLogSize;
    QCheckBox* m_limitConfigLog;
    QLineEdit* m_configLogSize;
};

namespace shell {

// Success when the folder can serve as the backup folder: absolute, and a folder this user may
// write in, or missing with such a folder as its parent (it is made when the sheet is confirmed).
platform::Status CheckBackupFolder(const std::string& folder);

}  // namespace shell
