#pragma once
// One backup project: what the user set in the wizard or the editor, stored in project.cfg in the
// project's own folder, with the password scrambled in Pwd.dat beside it. A project is known by its
// folder; its name is the folder's last component. Every backup run works on its own deep copy
// (copy constructor), so nothing of a run's project is shared with the project it came from.
//
// Load and Save are explicit; nothing is written implicitly. Both files are replaced atomically,
// and Pwd.dat is created with mode 0600.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/zip/ZipPassword.h"
#include "projects/project/CBkProjectActions.h"
#include "projects/project/CBkProjectOwner.h"
#include "projects/project/CBkProjectTarget.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/project/RootNesting.h"

class CIniFile;
class CLogFile;

namespace projects {

// What a run of the project stores (PrjType).
enum class BackupType : int32_t {
    Incremental = 0,   // what changed since the last backup of the chain
    Differential = 1,  // what changed since the full backup
};

}  // namespace projects
class CZkBkConfig;
class CZkErrorCounter;
namespace platform {
class FileSetUpdate;
}

// The project's own settings: plain values, copied by the compiler. Each stored one is read and
// written by one line of the settings lists in CBkProject.cpp (the actions' in CBkProjectActions.cpp);
// the defaults here are the constructor's.
struct CBkProjectSettings {
    std::string Description;
    projects::BackupType PrjType = projects::BackupType::Incremental;
    bool bScheduleEnable = true;
    CBkProjectTarget Target;
    bool bDrvDefaultProp = false;
    // The project's flags word (bits of DetectChanges): by date, open files, normal compression.
    uint32_t uDetectChanges = projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles | projects::DetectChanges::kCompressionNormal;
    bool bRemoveUnexisting = true;
    bool bEnableLocked = true;
    bool bStrongEncryption = false;
    CBkProjectActions Actions;

    bool operator==(const CBkProjectSettings&) const = default;
};

class CBkProject : public CBkProjectSettings {
public:
    // The name of a project whose folder path has no "/".
    static constexpr const char* kNoName = "<NONE>";

    // The folder path may end with "/"; it is stored without. Nothing is read: see Load. The project
    // takes a private copy of the owner's configuration and lets it choose the target drive; without
    // an owner (a project looked at on its own) it works on the default configuration.
    explicit CBkProject(const std::string& folderPath, CBkProjectOwner* owner = nullptr);
    CBkProject(const CBkProject& other);
    CBkProject& operator=(const CBkProject& other);
    virtual ~CBkProject();

    // A project name is a folder name, part of archive names and a field of log lines: it must not be
    // empty, contain "/", "#" or control characters, or start with ".". False with a message for the
    // user otherwise.
    static platform::Status CheckName(const std::string& name);

    const std::string& GetFolderPath() const { return m_folderPath; }
    // A copy to be saved as another project: the folder (and with it the name) changes, as the
    // constructor takes it; nothing is written until Save.
    void SetFolderPath(const std::string& folderPath);
    const std::string& GetName() const { return m_name; }

    CBkProjectOwner* GetOwner() const { return m_owner; }
    // The project's private configuration; run control refreshes it from the live one when a run
    // starts, under this copy's lock.
    CZkBkConfig& GetConfig() const { return *m_config; }
    CLogFile* GetLogFile() const { return m_logFile; }
    CZkErrorCounter* GetErrorCounter() const { return m_errorCounter; }

    // The folder the archives go to, with a trailing "/": the target drive's current mount point
    // (empty when its device is not mounted), the other folder as stored, or the configuration's
    // backup folder + the project name.
    std::string GetTargetPath() const;

    // Reads project.cfg and Pwd.dat. False when project.cfg does not exist; every field then holds
    // the reader's default, and where the project's folder exists SettingsRead tells the file
    // missing ("falta project.cfg"): a project that lost its file is listed as damaged, not
    // dropped. A link at the file's name, or in the place of the project's folder, is never
    // followed: damage too. False too, with GetError saying why, when project.cfg exists but
    // could not be read whole: it could not be opened, has a bad format, or a count in it is no
    // number or disagrees with the sections or lines it counts (projects::ReadNumberedCount), or a
    // schedule or file-type line is not as the program writes it (CBkScheduleItem::FromLine,
    // CBkFileType::FromStoredText). SettingsRead then tells the same damage, so every route refuses the project as the runs do,
    // while the project manager still lists it. A missing Pwd.dat is created empty (mode 0600) when
    // the folder exists; one that cannot be read gives an empty password but is kept by Save.
    bool Load();
    // The same through `folder`, the project's folder held open (HeldFolder, opened never through a
    // link): its files are read, recovered and made relative to it, whatever stands at its path now.
    bool LoadIn(const platform::HeldFolder& folder);
    // Creates the folder when needed and writes project.cfg, then Pwd.dat (or deletes it when there
    // is no password). False when anything could not be written, or when a text holds a line break
    // that would break its line of project.cfg, or project.cfg or the project's folder is a link
    // (nothing is written then, through the link or in its place); GetError says what.
    bool Save();
    // Why the last Load or Save failed; its Text() is the message for the user.
    const platform::Error& GetError() const { return m_error; }

    // The root takes an id when it has none; ownership passes to the project.
    CBkRootItem* AddRoot(std::unique_ptr<CBkRootItem> root);
    // Takes the root out of the list and gives it back; null when it is not there.
    std::unique_ptr<CBkRootItem> RemoveRoot(CBkRootItem* root);
    CBkRootItem* FindRootById(int32_t id) const;
    // The root, other than `except`, whose folder is `folder` (with or without its closing "/");
    // null when there is none.
    CBkRootItem* FindRootByPath(const std::string& folder, const CBkRootItem* except = nullptr) const;
    // The roots other than `except`, for projects::CheckRootFolder.
    std::vector<projects::ProjectRoot> GetRootFolders(const CBkRootItem* except = nullptr) const;
    void RemoveAllRoots();
    int GetRootCount() const { return static_cast<int>(m_roots.size()); }
    CBkRootItem* GetRoot(int index) const { return m_roots.at(static_cast<size_t>(index)).get(); }

    // Appends a copy of the entry with an id no other entry has; returns its index.
    int AddScheduleItem(const CBkScheduleItem& item);
    std::vector<CBkScheduleItem>& GetSchedule() { return m_schedule; }
    const std::vector<CBkScheduleItem>& GetSchedule() const { return m_schedule; }

    // The password in clear; empty when there is none, or when no scramble key is loaded although
    // one is stored (HasPassword tells the two apart).
    std::string GetPassword() const;
    // The password a run encrypts with: empty when the project has none; a failure when it has one
    // that cannot be read exactly (Pwd.dat missing, empty, not a file, unreadable or damaged, no
    // scramble key loaded, or the key is not the one the password was stored with). Reason() is
    // the message for the user. The password is held where it is wiped when it goes.
    platform::Result<platform::zip::ZipPassword> ReadPassword() const;
    // False, and the stored password unchanged, when a non-empty password cannot be scrambled
    // because no scramble key is loaded. The empty text removes the password.
    bool SetPassword(const std::string& plain);
    bool HasPassword() const { return !m_password.empty(); }
    // The encryption a run with a password takes (bStrongEncryption); a failure when project.cfg,
    // at the last Load, held no readable setting for it (missing, or neither "0" nor "1") and no
    // Save has written one since. Reason() is the message for the user.
    platform::Result<bool> ReadStrongEncryption() const;
    // A failure when project.cfg, at the last Load, could not be read whole (Load), or held a value
    // that could not be read or lay outside its range (its reader's default stands in its place),
    // and no Save has written the settings since; the error names the file, and the section and the
    // key where there is one.
    platform::Status SettingsRead() const;
    // True when what SettingsRead tells is wrong with project.cfg itself, not with its text: the
    // file is missing from the project's folder, is a link, a folder or anything but a regular
    // file, or cannot be opened, or a link stands in the place of the folder. The person puts a file back rather than mend a key.
    bool SettingsFileUnread() const { return m_settingsUnread.IsSet() && m_settingsFileUnread; }

private:
    // Loads project.cfg into `ini` (nothing when it or the project's folder is missing or a link)
    // and tells what keeps it from being read whole; `exists` says whether anything stands at its
    // name, or a link at the folder's.
    // Through `folder` where it is open (LoadIn), else by the paths.
    bool LoadFrom(const platform::HeldFolder& folder);
    platform::Error ReadSettingsFile(CIniFile& ini, bool& exists, const platform::HeldFolder& folder);
    void ReadMain(const CIniFile& ini, platform::Error* unread);
    // False, with the reason in `damage`, when the stored count promises more items than there are lines.
    bool ReadSchedule(const CIniFile& ini, platform::Error* damage);
    void ReadDrive(const CIniFile& ini, platform::Error* unread);
    // False, with the reason in `damage`, when a file-type list of a folder entry is damaged.
    bool ReadRoots(const CIniFile& ini, platform::Error* damage);
    // False, with a message for the user, when a text would break its line of project.cfg.
    platform::Status CheckStoredTexts() const;
    void WriteAll(CIniFile& ini) const;
    // Writes the staged project.cfg and Pwd.dat, then looks again that the projects' folder stands
    // at its path; false (GetError says why) when not all is ready to commit.
    bool StageFiles(platform::FileSetUpdate& update);
    bool StagePasswordFile(platform::FileSetUpdate& update);
    // The projects' folder the owner holds, when this project's folder lies in it; else none.
    platform::HeldFolder ProjectsFolderHeld() const;
    // The project's folder for a save, made when missing (`made` then says so): opened through the
    // projects' folder held, or, where none is held, made by its path (none returned then).
    platform::Result<platform::HeldFolder> FolderToSave(const platform::HeldFolder& projects, bool& made) const;
    void ReadPasswordFile(const platform::HeldFolder& folder);
    bool Fail(platform::Error error);

    std::string ConfigPath() const;
    std::string PasswordPath() const;

    CBkProjectOwner* m_owner = nullptr;
    std::unique_ptr<CZkBkConfig> m_config;
    CLogFile* m_logFile = nullptr;
    CZkErrorCounter* m_errorCounter = nullptr;
    std::string m_folderPath;
    std::string m_name;
    std::vector<CBkScheduleItem> m_schedule;
    std::vector<std::unique_ptr<CBkRootItem>> m_roots;
    std::string m_password;  // scrambled
    // Pwd.dat was there at Load but could not be read, or project.cfg says there is a password and
    // Pwd.dat holds none; no password has been set since. Save leaves the file alone instead of
    // deleting it as if there were no password, and ReadPassword gives this failure.
    bool m_passwordUnread = false;
    platform::Error m_passwordProblem;
    // The fingerprint of the scramble key the password was stored with (project.cfg's
    // PwdKeyCheck); empty when there is no password, or for one stored before it was kept.
    std::string m_passwordKeyCheck;
    platform::Error m_encryptionUnread;  // set by Load when bStrongEncryption could not be read
    platform::Error m_settingsUnread;    // set by Load: the first value that could not be read
    bool m_settingsFileUnread = false;   // set by Load: that was the file itself (SettingsFileUnread)
    // The drive of [Drive] as the file held it, and as reading completed it (the configuration's
    // choice for a project without a drive of its own, a detected drive's type and size). While the
    // drive is still the completed one, a save writes it back as it was read.
    CDiskDrive m_driveAsStored;
    CDiskDrive m_driveAsCompleted;
    bool m_driveCompleted = false;
    platform::Error m_error;
};
