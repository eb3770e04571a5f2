#pragma once
// The program-wide configuration, kept in QuentoBackup.ini in the program home: where backups are
// kept, how many tasks may run at once, priority, log limits, the temporary folder, the safety
// options, the notification mail account, the drives that may serve as backup targets, the CD/DVD
// options and the project types (the templates of the Plugin folder).
//
// The main window loads one live instance; every project holds a copy, refreshed by assignment
// when a run starts. Nothing here needs a GUI application.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/CZkBkPassword.h"
#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"
#include "projects/filetypes/CBkTemplateInfo.h"
#include "projects/config/CDiskDrive.h"

class CIniFile;
class CLogFile;

namespace projects {

// How much of the processor running backups get.
enum class ProgramPriority : int32_t {
    Normal = 0,
    Low = 1,
    Lowest = 2,
    Idle = 3,
};

// When the error warning comes up (the main window's schedule).
enum class ErrorWarningMode : int32_t {
    Off = 0,
    Periodic = 1,    // every nErrMsgDelay minutes
    OnceADay = 2,    // at the first program start of a day
    EveryStart = 3,  // at every program start
};

// Whether a run erases a removable disk or a rewritable disc before it writes; any other number
// stored means never, as Never does.
enum class EraseDisk : int32_t {
    Ask = 0,
    Always = 1,
    Never = 2,
};

// Where the program's temporary folder lies (GetTempFolderOf).
enum class TempFolderType : int32_t {
    System = 0,          // in the system temporary folder
    InBackupFolder = 1,  // in the backup folder
    InChosenFolder = 2,  // in sTempFolder
};

}  // namespace projects

// The notification mail account. The password is held and stored only scrambled.
struct CZkBkNotifyAccount {
    std::string sSmtpServer;
    CZkBkPassword sSmtpPwd;
    int32_t iSmtpPort = 25;
    int32_t bSSL = 0;
    std::string sSmtpLogin;
    std::string sFromName;
    std::string sEMailAddr;
    std::string sAdminEMail;
    // A PEM file of certificate authorities that the mail server's certificate may also chain to
    // (a private server's), besides the system's; empty: the system's only.
    std::string sSmtpCAFile;

    bool operator==(const CZkBkNotifyAccount&) const = default;
};

// Every setting of the configuration: plain values, copied by the compiler. Each stored one is read
// and written by one line of the settings list in CZkBkConfig.cpp; the defaults here are the
// constructor's (the folders below the program home are set by the constructor).
struct CZkBkConfigSettings {
    std::string BackupFolder;
    int32_t bSaveOnlyLastYear = 0;            // stored only
    int32_t bLimitArchiveSize = 0;            // stored only
    int32_t iLimitArchiveBy = 0;              // stored only
    int32_t nLimitArhiveSize = 50;            // stored only
    int32_t bEnableSaveOnOtherPartition = 0;  // stored only
    int32_t bLimitMaxTaskAmount = 0;
    int32_t nLimitTaskAmount = 2;
    projects::ProgramPriority iProgramPriority = projects::ProgramPriority::Lowest;
    std::string sDefaultProjectType;
    std::vector<std::string> lstProjectType;
    int32_t bLimitBKLog = 1;
    int32_t nLimitBKLog = 2000;  // KB
    int32_t bLimitCfgLog = 1;
    int32_t nLimitCfgLog = 500;  // KB
    projects::ErrorWarningMode iErrorMsg = projects::ErrorWarningMode::EveryStart;  // fixed on load
    int32_t nErrMsgDelay = 30;   // fixed on load
    int32_t iBrokenSave = 0;     // fixed on load
    int32_t iTestCopy = 0;       // fixed on load
    projects::EraseDisk iEraseDisk = projects::EraseDisk::Ask;  // fixed on load
    CZkBkNotifyAccount NotifyAccount;
    std::vector<CBkTemplateInfo> ProjectTypes;  // not stored: rebuilt at every load
    std::vector<CDiskDrive> DiskDrives;
    int32_t bEnableAutoDetectDrives = 1;
    std::string DefDrvLetter;  // the default target drive (mount point); empty: none
    int32_t iCDWriterPrg = 0;
    std::string sCDWriterPath;
    int32_t bCheckFreeSpaceOnCD = 0;
    std::string sCDStoreDir;
    projects::TempFolderType iTempType = projects::TempFolderType::System;
    std::string sTempFolder;


    bool operator==(const CZkBkConfigSettings&) const = default;
};

class CZkBkConfig : public CZkBkConfigSettings {
public:
    // What the last Load found.
    enum class LoadState {
        NotLoaded,
        Loaded,
        Missing,     // no file yet: defaults, and Save creates it
        Unreadable,  // the file exists but could not be read: defaults in memory, never saved over
        BadFormat,   // text before the first section, or a count of items beyond the file's lines:
                     // defaults in memory, never saved over
    };

    // On the program home's QuentoBackup.ini.
    CZkBkConfig();
    explicit CZkBkConfig(std::string iniPath);
    // Takes the source's lock while it copies, so that a run can copy the live configuration
    // while the settings window assigns to it.
    CZkBkConfig(const CZkBkConfig& other);
    // Takes both locks (waiting without limit), then Assign.
    CZkBkConfig& operator=(const CZkBkConfig& other);
    virtual ~CZkBkConfig();

    // Copies the settings of the other configuration and its file path, under
    // the source's lock. A caller that changes this object while other threads may read it holds
    // this object's lock around the call.
    void Assign(const CZkBkConfig& other);

    // Reads the file; every setting the file lacks takes its default, the safety options and the
    // stored-only archive limits their fixed values. Then the registered file types, the project
    // types and, when enabled, drive detection. False when the file could not be read (missing or
    // unreadable: GetLoadState tells which). A file that exists but cannot be read or has a bad
    // format is logged to `log` when given and is protected from Save.
    bool Load(CLogFile* log = nullptr);
    // Replaces the file (mode 0600: it holds the mail password) with every setting; sections the
    // program does not know are dropped. False when it could not be written, when the file found
    // at Load could not be read (it is never overwritten), or when a text holds a line break that
    // would break its line of the file (nothing is written then); GetError says why.
    bool Save();
    LoadState GetLoadState() const { return m_loadState; }
    // Why the last Load or Save failed; its Text() is the message for the user.
    const platform::Error& GetError() const { return m_error; }
    const std::string& GetIniPath() const { return m_iniPath; }
    // Later saves write the file in `folder`, the folder of its path held open since the program's
    // start, through its descriptor (CIniFile::SaveIn); copies and assignments take it with the path.
    void SaveIn(platform::HeldFolder folder) { m_folder = std::move(folder); }

    // The configuration lock; re-entrant. The configuration sheet holds it around Assign and Save.
    std::recursive_mutex& GetLock() const { return m_lock; }

    // --- Services ---------------------------------------------------------------------------
    // The folder runs and archive browsers work in, with a trailing '/', created when missing: the
    // folder of GetTempFolderOf for the settings. When that one is unusable (IsUsableTempFolder) or
    // cannot be created, the system one, and when that fails too ProgramHome + "/$QuentoBackup/"
    // (returned whether or not it could be made). Under the configuration lock.
    std::string GetTempFolder();
    std::string BuildTempFolder() const;
    // The program's temporary folder for a temporary-folder type: backupFolder + "Temp/$QuentoBackup/",
    // chosenFolder + "$QuentoBackup/", else (System, or a number no type has) GetSystemTempFolder();
    // empty when the folder it needs is empty. Always a "$QuentoBackup" folder: the only kind of
    // folder the program empties.
    static std::string GetTempFolderOf(projects::TempFolderType tempType, const std::string& backupFolder,
                                       const std::string& chosenFolder);
    // platform::ProgramTempFolder() + "/" (TempFolderType::System): this user's and this program home's own.
    static std::string GetSystemTempFolder();
    // True for a folder the program may work in and empty: an absolute, existing folder (not a
    // link) owned by this user that is neither the root of a file system, nor "/", nor the home
    // folder, nor the system temporary folder itself.
    static bool IsUsableTempFolder(const std::string& folder);

    // ProgramHome + "/Plugin/": the project templates.
    static std::string GetPluginFolder();
    // That folder reached through the folder held for saves (SaveIn), opened anew through its
    // descriptor and never through a path: the templates are written and removed in it. None
    // where no folder is held (the templates then go by their paths).
    platform::Result<platform::HeldFolder> PluginFolderHeld() const;
    // Where the templates that come with the program are installed: <program>/../share/quentobackup/templates/.
    static std::string GetShippedTemplatesFolder();
    // Creates the Plugin folder when it is missing and copies the shipped templates into it. True
    // when the folder exists afterwards.
    static bool InstallShippedTemplates();
    // Rebuilds the project types from the *.fsh files of the Plugin folder (installing the shipped
    // templates first when the folder is missing), in name order.
    void LoadProjectTypes();
    // The index of the project type whose template path is the text; -1 for an empty text or none.
    int FindProjectType(const std::string& path) const;
    // Has the program-wide registered file types read again when next asked for (RegisteredFileTypes.h).
    static void LoadRegisteredFileTypes();

    // Fills type and size of the record's drive. A CD/DVD drive of unknown size counts as 550 MiB
    // (direct write) or 650 MiB; any other drive of unknown size as 0. False when the drive is not
    // mounted now.
    static bool ReadDriveInfo(CDiskDrive& drive);
    // Drops the detected entries and detects again: removable, remote and CD/DVD drives and fixed
    // drives on a USB bus, named by mount point; the user's entries stay. The list stays in drive order.
    void DetectDrives();
    // Chooses the target drive and copies it whole into the record: with `preferOwnDrive` the
    // first entry with the record's drive, then the first with DefDrvLetter, the first CD/DVD
    // drive, the first drive at all - each only when not disabled - and at last entry 0. Returns
    // its index; -1 with the record {"", removable, 1457500, 1, 1, 0} when the list is empty.
    int CheckDiskDrives(CDiskDrive& drive, bool preferOwnDrive) const;

    // Mode of the configuration file.
    static constexpr platform::FileMode kFileMode = CZkBkPassword::kPasswordFileMode;

private:
    void ReadSettings();
    // False, with a message for the user, when a text would break its line of the file.
    platform::Status CheckStoredTexts() const;
    void WriteSettings();
    void SetDefaults();

    std::string m_iniPath;
    platform::HeldFolder m_folder;  // the folder of m_iniPath, when held (SaveIn)
    std::unique_ptr<CIniFile> m_ini;
    mutable std::recursive_mutex m_lock;
    LoadState m_loadState = LoadState::NotLoaded;
    platform::Error m_error;
};
