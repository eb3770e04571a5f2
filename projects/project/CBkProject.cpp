#include "projects/project/CBkProject.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/CIniFile.h"
#include "common/CZkBkPassword.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/ScrambleKey.h"
#include "platform/core/File.h"
#include "platform/core/FileSetUpdate.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/ProjectFileLinks.h"
#include "projects/project/ProjectFileNames.h"
#include "projects/project/ProjectNames.h"
#include "projects/stored/NamesInFile.h"
#include "projects/stored/NumberedItems.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"
#include "projects/stored/TypedValues.h"
#include "projects/stored/TimeBasedId.h"

namespace {

constexpr const char* kMain = "Main";
constexpr const char* kSchedule = "Schedule";
constexpr const char* kDrive = "Drive";

constexpr const char* kPasswordFile = "Pwd.dat";
constexpr const char* kPasswordKeyCheck = "PwdKeyCheck";
constexpr const char* kStrongEncryption = "bStrongEncryption";
constexpr const char* kSaveName = "project-save";
constexpr const char* kScheduleItem = "Item";
constexpr const char* kRootSection = "Folder_";

std::string RootSection(size_t index) { return kRootSection + std::to_string(index); }

std::string ScheduleKey(size_t index) { return kScheduleItem + std::to_string(index); }

// The stored settings of [Main] and [Drive], in the file's order: section, key, member and the value
// the reader gives a missing key (texts also say what they are, for the refusal of a line break).
// A new setting is a member of CBkProjectSettings and one line here (an action: CBkProjectActions).
template <class Job, class Settings>
void ExchangeMain(Job& job, Settings& s) {
    job(kMain, "Description", s.Description, "", "La descripción");
    // The reader's word 23 (0x17) is not the constructor's (by date, open files, normal compression).
    job(kMain, "uDetectChanges", s.uDetectChanges, 23u);
    job(kMain, "bScheduleEnable", s.bScheduleEnable, true);
    job(kMain, "bRemoveUnexisting", s.bRemoveUnexisting, true);
    job(kMain, "bEnableLocked", s.bEnableLocked, true);
    job(kMain, kStrongEncryption, s.bStrongEncryption, false);
    job(kMain, "PrjType", s.PrjType, projects::BackupType::Incremental);
}

template <class Job, class Settings>
void ExchangeDrive(Job& job, Settings& s) {
    auto& drive = s.Target.drive;
    job(kDrive, "iTargetType", s.Target.iTargetType, projects::TargetType::RemovableDrive);
    job(kDrive, "bSaveLocalCopy", s.Target.bSaveLocalCopy, true);  // the constructor's is false
    job(kDrive, "DrvLetter", drive.Drive, "", "La unidad de destino");
    job(kDrive, "iDrvType", drive.DriveType, platform::DriveType::Unknown);
    job(kDrive, "nSize", drive.Size, 0);
    job(kDrive, "bPermanent", drive.AutoDetectOff, 0);
    job(kDrive, "bDirectWrite", drive.DirectWrite, 1);
    job(kDrive, "sFolder", s.Target.sFolder, "", "La carpeta de destino");
    job(kDrive, "bDrvDefaultProp", s.bDrvDefaultProp, false);
}

// The fields of a drive that [Drive] stores (not whether the configuration offers it).
bool SameStoredDrive(const CDiskDrive& a, const CDiskDrive& b) {
    return a.Drive == b.Drive && a.DriveType == b.DriveType && a.Size == b.Size && a.AutoDetectOff == b.AutoDetectOff &&
           a.DirectWrite == b.DirectWrite;
}

platform::Status CheckFolderTexts(const CBkFolderItem& folder) {
    if (platform::Status checked = projects::CheckFolderEntryPath(folder.RelativePath); !checked)
        return checked;
    if (platform::Status checked = folder.IncludeList.CheckStoredTexts(); !checked)
        return checked;
    return folder.ExcludeList.CheckStoredTexts();
}

}  // namespace

CBkProject::CBkProject(const std::string& folderPath, CBkProjectOwner* owner)
    : m_owner(owner),
      m_config(owner ? std::make_unique<CZkBkConfig>(owner->GetConfiguration()) : std::make_unique<CZkBkConfig>()),
      m_logFile(owner ? owner->GetBackupLog() : nullptr),
      m_errorCounter(owner ? owner->GetErrorCounter() : nullptr) {
    SetFolderPath(folderPath);
    m_config->CheckDiskDrives(Target.drive, false);
    Target.drive.Disabled = 0;
}

CBkProject::CBkProject(const CBkProject& other) { *this = other; }

void CBkProject::SetFolderPath(const std::string& folderPath) {
    m_folderPath = common::RemoveBackslash(folderPath);
    const size_t slash = m_folderPath.rfind('/');
    m_name = slash == std::string::npos || slash + 1 == m_folderPath.size() ? kNoName : m_folderPath.substr(slash + 1);
}

CBkProject& CBkProject::operator=(const CBkProject& other) {
    if (this == &other)
        return *this;
    CBkProjectSettings::operator=(other);
    m_owner = other.m_owner;
    m_folderPath = other.m_folderPath;
    m_name = other.m_name;
    m_password = other.m_password;
    m_passwordUnread = other.m_passwordUnread;
    m_passwordProblem = other.m_passwordProblem;
    m_passwordKeyCheck = other.m_passwordKeyCheck;
    m_encryptionUnread = other.m_encryptionUnread;
    m_settingsUnread = other.m_settingsUnread;
    m_settingsFileUnread = other.m_settingsFileUnread;
    m_driveAsStored = other.m_driveAsStored;
    m_driveAsCompleted = other.m_driveAsCompleted;
    m_driveCompleted = other.m_driveCompleted;
    m_config = std::make_unique<CZkBkConfig>(*other.m_config);
    m_logFile = other.m_logFile;
    m_errorCounter = other.m_errorCounter;
    m_schedule = other.m_schedule;
    RemoveAllRoots();
    for (const auto& root : other.m_roots) {
        auto copy = std::make_unique<CBkRootItem>(this);
        *copy = *root;
        m_roots.push_back(std::move(copy));
    }
    m_error = {};
    return *this;
}

CBkProject::~CBkProject() = default;

platform::Status CBkProject::CheckName(const std::string& name) { return projects::CheckProjectFolderName(name); }

std::string CBkProject::ConfigPath() const { return m_folderPath + "/" + projects::kProjectFileName; }

std::string CBkProject::PasswordPath() const { return m_folderPath + "/" + kPasswordFile; }

bool CBkProject::Fail(platform::Error error) {
    m_error = std::move(error);
    return false;
}

bool CBkProject::Load() { return LoadFrom(platform::HeldFolder()); }

bool CBkProject::LoadIn(const platform::HeldFolder& folder) {
    if (!folder.IsOpen())
        return Fail(platform::Error("reading", ConfigPath(), EBADF));
    return LoadFrom(folder);
}

bool CBkProject::LoadFrom(const platform::HeldFolder& folder) {
    m_error = {};
    CIniFile ini(ConfigPath());
    bool exists = false;
    m_error = ReadSettingsFile(ini, exists, folder);
    ini.NoteLookedUpNames(true);  // for FindMisspelledName, once everything is read
    // A project.cfg that is there but cannot be read whole is not a project of defaults: the
    // caller must not show it as one, nor save that over the user's file.
    bool readable = !m_error.IsSet();
    if (platform::Error repeated = projects::FindRepeatedName(ini); readable && repeated.IsSet()) {
        readable = false;
        m_error = std::move(repeated);
    }
    const bool namesRead = readable;
    m_settingsUnread = {};
    ReadMain(ini, &m_settingsUnread);
    // The reader gives a missing or damaged setting its default, traditional encryption: a run
    // with a password must not take that for the user's choice.
    const std::string strong = ini.GetString(kMain, kStrongEncryption, "");
    const std::string_view strongDamage = !ini.KeyExists(kMain, kStrongEncryption) ? "falta"
                                          : strong.empty()                         ? "está vacía"
                                          : strong != "0" && strong != "1"         ? projects::NotABoolText(strong)
                                                                                   : std::string_view();
    m_encryptionUnread = !strongDamage.empty() ? platform::Error("", ConfigPath(), projects::DamagedKeyText(
                                                                                     kMain, kStrongEncryption, strongDamage))
                                               : platform::Error();
    if (platform::Error damage; !ReadSchedule(ini, &damage) && readable) {
        readable = false;
        m_error = damage;
    }
    ReadDrive(ini, &m_settingsUnread);
    Actions.Read(ini, &m_settingsUnread);
    if (platform::Error damage; !ReadRoots(ini, &damage) && readable) {
        readable = false;
        m_error = damage;
    }
    m_passwordKeyCheck = ini.GetString(kMain, kPasswordKeyCheck, "");
    // A name read as absent that the file holds written another way is what the person must
    // mend, before what its absence did to the reading (a count that misses its sections).
    if (platform::Error misspelled = projects::FindMisspelledName(ini); namesRead && misspelled.IsSet()) {
        readable = false;
        m_error = std::move(misspelled);
    }
    ReadPasswordFile(folder);
    // What could not be read whole is the damage every route tells and refuses by (SettingsRead):
    // the project stays listed, and its runs fail naming it.
    if (!readable)
        m_settingsUnread = m_error;
    return exists && readable;
}

platform::Error CBkProject::ReadSettingsFile(CIniFile& ini, bool& exists, const platform::HeldFolder& folder) {
    m_settingsFileUnread = true;
    // A link in the place of the project's folder is a project that cannot be read, as one at its
    // file is: what it leads to (another folder, or nothing) is not the project's. (A folder held
    // was opened never through a link.)
    if (platform::Error linked = folder.IsOpen() ? platform::Error() : projects::LinkRefusedAt(m_folderPath);
        linked.IsSet()) {
        exists = true;
        return linked;
    }
    // A save that a crash interrupted is finished (or undone) before anything is read.
    const platform::FileSetUpdate saves =
        folder.IsOpen() ? platform::FileSetUpdate(folder, kSaveName) : platform::FileSetUpdate(m_folderPath, kSaveName);
    (void)saves.Recover();
    // Anything at the file's name makes the folder a project: a link, a folder or a file this user
    // may not read is a project that cannot be read, not a folder without one.
    const platform::Result<platform::PathInfo> there =
        folder.IsOpen() ? platform::QueryPathIn(*folder.Descriptor(), projects::kProjectFileName, ConfigPath())
                        : platform::QueryPath(ConfigPath(), platform::Links::NoFollow);
    exists = there || there.GetError().SystemCode() != ENOENT;
    if (!exists) {
        // A project's folder without the file is a project that lost it; a folder not made yet
        // is a new project.
        const platform::Result<platform::PathInfo> found = platform::QueryPath(m_folderPath, platform::Links::Follow);
        return folder.IsOpen() || (found && found->kind == platform::PathInfo::Kind::Folder)
                   ? platform::Error("", m_folderPath, std::string("falta ") + projects::kProjectFileName)
                   : platform::Error();
    }
    // The program's own files are never read or written through a link (one that leads nowhere
    // included): what it leads to is not the project's.
    if (platform::Error linked = projects::LinkRefusedBy(there, ConfigPath()); linked.IsSet())
        return linked;
    (void)(folder.IsOpen() ? ini.LoadIn(folder) : ini.Load());
    if (ini.GetLoadStatus() == CIniFile::LoadStatus::CannotOpen)
        return ini.GetError();
    m_settingsFileUnread = false;
    if (ini.GetLoadStatus() == CIniFile::LoadStatus::BadFormat)
        return platform::Error("", ConfigPath(),
                               std::string(CIniFile::kBadFormatMessage) + " (línea " +
                                   std::to_string(ini.GetBadFormatLine()) + ")");
    return {};
}

void CBkProject::ReadMain(const CIniFile& ini, platform::Error* unread) {
    projects::SettingsReader reader(ini);
    reader.LeaveToCaller(kStrongEncryption);  // judged when a run has a password (ReadStrongEncryption)
    ExchangeMain(reader, *this);
    if (!unread->IsSet())
        *unread = reader.Damage();
    if (PrjType != projects::BackupType::Differential)
        PrjType = projects::BackupType::Incremental;
}

bool CBkProject::ReadSchedule(const CIniFile& ini, platform::Error* damage) {
    const platform::Time now = platform::Time::Now();
    const auto nowId = static_cast<int32_t>(now.Seconds());
    *damage = {};
    const int count = projects::ReadNumberedCount(ini, kSchedule, "Count", kScheduleItem, projects::NumberedAs::Keys, damage);
    m_schedule.assign(static_cast<size_t>(count), CBkScheduleItem());
    UniqueIdTaker ids;
    for (size_t i = 0; i < m_schedule.size(); ++i) {
        CBkScheduleItem& item = m_schedule[i];
        const std::string key = ScheduleKey(i);
        if (const platform::Status read = item.FromLine(ini.GetString(kSchedule, key, ""), now);
            !read && !damage->IsSet())
            *damage = platform::Error("", ini.GetPath(), projects::DamagedKeyText(kSchedule, key, read.GetError().Reason()));
        // A missing id becomes a time-based one; a repeated id moves on to the next free one.
        item.Id = ids.Take(item.Id == 0 ? nowId : item.Id);
    }
    return !damage->IsSet();
}

void CBkProject::ReadDrive(const CIniFile& ini, platform::Error* unread) {
    projects::SettingsReader reader(ini);
    ExchangeDrive(reader, *this);
    if (!unread->IsSet())
        *unread = reader.Damage();
    CDiskDrive& drive = Target.drive;
    m_driveAsStored = drive;
    if (drive.Drive.empty()) {
        // No drive of its own: the configuration chooses one, whole.
        m_config->CheckDiskDrives(drive, false);
    } else {
        drive.Disabled = 0;
        if (drive.AutoDetectOff == 0)
            CZkBkConfig::ReadDriveInfo(drive);
    }
    m_driveAsCompleted = drive;
    m_driveCompleted = true;
}

bool CBkProject::ReadRoots(const CIniFile& ini, platform::Error* damage) {
    RemoveAllRoots();
    *damage = {};
    // Every save writes the count, roots or none: a file without it (empty, or cut within [Main])
    // holds no project of defaults but a damaged one.
    if (ini.GetLoadStatus() == CIniFile::LoadStatus::Loaded && !ini.KeyExists(kMain, "FoldersCount"))
        *damage = platform::Error("", ini.GetPath(), projects::DamagedKeyText(kMain, "FoldersCount", "falta"));
    const int count =
        projects::ReadNumberedCount(ini, kMain, "FoldersCount", kRootSection, projects::NumberedAs::Sections, damage);
    for (int r = 0; r < count; ++r) {
        auto root = std::make_unique<CBkRootItem>(this);
        platform::Error problem;
        if (root->Read(ini, RootSection(static_cast<size_t>(r)), &problem, &m_settingsUnread))
            AddRoot(std::move(root));
        if (!damage->IsSet())
            *damage = problem;
    }
    return !damage->IsSet();
}

void CBkProject::ReadPasswordFile(const platform::HeldFolder& folder) {
    m_password.clear();
    // Nothing is read or made through a link in the place of the project's folder.
    m_passwordProblem = folder.IsOpen() ? platform::Error() : projects::LinkRefusedAt(m_folderPath);
    m_passwordUnread = m_passwordProblem.IsSet();
    if (m_passwordUnread)
        return;
    // A missing Pwd.dat is made here, empty and private, as the project's other readers expect. Never
    // through a link (a dangling one would have its target made), and never waiting on a FIFO; what
    // is not a regular file is kept as it is, and no password is taken from it.
    platform::File file;
    constexpr auto kRead = platform::File::Access::ReadOnly;
    constexpr auto kMade = platform::File::Create::IfMissing;
    constexpr auto kRegular = platform::File::Target::RegularFileOnly;
    constexpr platform::FileMode kMode = CZkBkPassword::kPasswordFileMode;
    const bool opened = folder.IsOpen()
                            ? file.OpenIn(folder.Descriptor(), kPasswordFile, PasswordPath(), kRead, kMade, kMode, kRegular)
                            : file.Open(PasswordPath(), kRead, kMade, kMode, kRegular);
    if (!opened) {
        // Without the folder there is no file to keep; otherwise the file is there but unreadable.
        if (file.GetError().SystemCode() != ENOENT || !m_passwordKeyCheck.empty())
            m_passwordProblem = file.GetError();
        m_passwordUnread = m_passwordProblem.IsSet();
        return;
    }
    // Half a password is no password: it would be saved over the whole one (ReadAll leaves none).
    if (!file.ReadAll(m_password))
        m_passwordProblem = file.GetError();
    else if (m_password.empty() && !m_passwordKeyCheck.empty())
        m_passwordProblem =
            platform::Error("reading", PasswordPath(), "el proyecto tiene un password y el archivo no guarda ninguno");
    m_passwordUnread = m_passwordProblem.IsSet();
}

platform::Status CBkProject::SettingsRead() const {
    if (m_settingsUnread.IsSet())
        return m_settingsUnread;
    return {};
}

platform::Result<bool> CBkProject::ReadStrongEncryption() const {
    if (m_encryptionUnread.IsSet())
        return m_encryptionUnread;
    return bStrongEncryption;
}

platform::Result<platform::zip::ZipPassword> CBkProject::ReadPassword() const {
    if (m_passwordUnread)
        return m_passwordProblem;
    if (m_password.empty())
        return platform::zip::ZipPassword();
    if (!m_passwordKeyCheck.empty() && !ScrambleKey::Current().empty() &&
        m_passwordKeyCheck != CZkBkPassword::KeyCheck())
        return platform::Error("reading", PasswordPath(),
                               std::string("se guardó con otra clave de cifrado que la de ") + ScrambleKey::kFileName);
    platform::Result<platform::zip::ZipPassword> plain = CZkBkPassword::UnscrambleExactly(m_password);
    if (!plain && !ScrambleKey::Current().empty())
        return plain.GetError().Retold("reading", PasswordPath(), 0);
    return plain;
}

bool CBkProject::Save() {
    m_error = {};
    if (const platform::Status named = CheckName(m_name); !named)
        return Fail(named.GetError());
    if (const platform::Status checked = CheckStoredTexts(); !checked)
        return Fail(checked.GetError());
    // Nothing is written at the projects folder's path once another folder stands there.
    if (m_owner)
        if (platform::Status held = m_owner->CheckProjectsFolder(); !held)
            return Fail(held.GetError());
    // Nothing is written through a link, nor a link replaced by one of the project's files: Pwd.dat
    // where a password is written to it (removing the password removes a link there, which writes
    // through nothing; a password file that could not be read is kept as it is).
    std::vector<std::string> written{m_folderPath, ConfigPath()};
    if (!m_password.empty())
        written.push_back(PasswordPath());
    for (const std::string& path : written)
        if (platform::Error linked = projects::LinkRefusedAt(path); linked.IsSet())
            return Fail(std::move(linked));
    // Once the projects' folder held was looked at, the project's folder and files are made and
    // written only through it: another folder or a link put at its path meanwhile gets nothing.
    const platform::HeldFolder projects = ProjectsFolderHeld();
    bool madeFolder = false;
    const platform::Result<platform::HeldFolder> folder = FolderToSave(projects, madeFolder);
    if (!folder)
        return Fail(folder.GetError());
    // A new project that could not be written leaves no empty folder behind to pass for a project
    // and take its name. Only an empty one goes: what a half-done change left is for Recover.
    const auto takeBackFolder = [&] {
        if (madeFolder)
            (void)(projects.IsOpen() ? projects.RemoveFolder(m_name) : platform::RemoveFolder(m_folderPath));
        return false;
    };

    // project.cfg and Pwd.dat change together: a crash leaves the old pair or the new one, never
    // the new settings with the old password (or "no password" with the old Pwd.dat still there).
    platform::FileSetUpdate update = folder->IsOpen() ? platform::FileSetUpdate(*folder, kSaveName)
                                                      : platform::FileSetUpdate(m_folderPath, kSaveName);
    if (!StageFiles(update)) {
        update.Discard();
        return takeBackFolder();
    }
    if (platform::Status committed = update.Commit(); !committed) {
        Fail(committed.GetError());
        return takeBackFolder();
    }
    m_encryptionUnread = {};  // the file now holds bStrongEncryption as it is
    m_settingsUnread = {};    // and every setting as it is now
    return true;
}

platform::Status CBkProject::CheckStoredTexts() const {
    projects::SettingsTextCheck check;
    ExchangeMain(check, *this);
    ExchangeDrive(check, *this);
    if (!check.Passed())
        return check.GetError();
    if (platform::Status checked = Actions.CheckStoredTexts(); !checked)
        return checked;
    for (const auto& root : m_roots) {
        if (platform::Status checked =
                projects::CheckLineText(root->GetRootPath(), "La ruta de carpeta \"" + root->GetRootPath() + "\"");
            !checked)
            return checked;
        if (platform::Status checked = CheckFolderTexts(root->GetDefaultFolder()); !checked)
            return checked;
        for (int i = 0; i < root->GetFolderCount(); ++i)
            if (platform::Status checked = CheckFolderTexts(*root->GetFolder(i)); !checked)
                return checked;
    }
    return {};
}

void CBkProject::WriteAll(CIniFile& ini) const {
    projects::SettingsWriter writer(ini);
    ExchangeMain(writer, *this);

    ini.SetInt(kSchedule, "Count", static_cast<int>(m_schedule.size()));
    for (size_t i = 0; i < m_schedule.size(); ++i)
        ini.SetString(kSchedule, ScheduleKey(i), m_schedule[i].ToLine());

    // A drive no one changed since it was read goes back as the file held it.
    struct {
        CBkProjectTarget Target;
        bool bDrvDefaultProp;
    } drive{Target, bDrvDefaultProp};
    if (m_driveCompleted && SameStoredDrive(Target.drive, m_driveAsCompleted))
        drive.Target.drive = m_driveAsStored;
    ExchangeDrive(writer, drive);

    Actions.Write(ini);

    ini.SetInt(kMain, "FoldersCount", GetRootCount());
    for (size_t r = 0; r < m_roots.size(); ++r)
        m_roots[r]->Write(ini, RootSection(r));
    // Kept while there is a password, also one that could not be read.
    if ((!m_password.empty() || m_passwordUnread) && !m_passwordKeyCheck.empty())
        ini.SetString(kMain, kPasswordKeyCheck, m_passwordKeyCheck);
}

bool CBkProject::StageFiles(platform::FileSetUpdate& update) {
    CIniFile ini(update.Stage(projects::kProjectFileName));
    ini.SaveIn(update.Folder());
    ini.Clear();
    WriteAll(ini);
    if (!ini.Save())
        return Fail(ini.GetError());
    if (!StagePasswordFile(update))
        return false;
    // The folder may have been moved away since the first look: the change is made only while it
    // still stands at its path, so that a save told done is where the program finds it.
    if (m_owner)
        if (platform::Status held = m_owner->CheckProjectsFolder(); !held)
            return Fail(held.GetError());
    return true;
}

bool CBkProject::StagePasswordFile(platform::FileSetUpdate& update) {
    // The password read as empty only because its file could not be read: the file stays.
    if (m_password.empty() && m_passwordUnread)
        return true;
    if (m_password.empty()) {
        update.StageRemoval(kPasswordFile);
        return true;
    }
    if (const platform::Status written = update.StageContent(kPasswordFile, m_password, CZkBkPassword::kPasswordFileMode);
        !written)
        return Fail(written.GetError());
    return true;
}

platform::HeldFolder CBkProject::ProjectsFolderHeld() const {
    if (!m_owner)
        return {};
    platform::HeldFolder held = m_owner->HeldProjectsFolder();
    if (!held.IsOpen() || m_name == kNoName || platform::FolderOf(m_folderPath) != held.Path())
        return {};
    return held;
}

platform::Result<platform::HeldFolder> CBkProject::FolderToSave(const platform::HeldFolder& projects, bool& made) const {
    made = false;
    const auto cannotMake = [this](const platform::Status& failed) {
        return failed.GetError().Retold("Cannot create the project folder", m_folderPath, failed.GetError().SystemCode());
    };
    if (!projects.IsOpen()) {
        if (common::FileExists(m_folderPath))
            return platform::HeldFolder();
        const platform::Status madeNow = m_folderPath.starts_with('/') ? platform::MakeFolders(m_folderPath)
                                                                       : platform::Error("", m_folderPath, EINVAL);
        if (!madeNow)
            return cannotMake(madeNow);
        made = true;
        return platform::HeldFolder();
    }
    const platform::Status madeNow = projects.MakeFolder(m_name);
    if (!madeNow && madeNow.GetError().SystemCode() != EEXIST)
        return cannotMake(madeNow);
    platform::Result<platform::HeldFolder> folder = projects.OpenIn(m_name);
    if (madeNow && !folder)
        (void)projects.RemoveFolder(m_name);
    made = madeNow && folder;
    return folder;
}

std::string CBkProject::GetTargetPath() const {
    switch (Target.iTargetType) {
    case projects::TargetType::RemovableDrive:
        return common::AddBackslash(Target.drive.GetCurrentRoot());
    case projects::TargetType::OtherFolder:
        return Target.sFolder;
    default:
        return common::AddBackslash(m_config->BackupFolder) + m_name + "/";
    }
}

CBkRootItem* CBkProject::AddRoot(std::unique_ptr<CBkRootItem> root) {
    if (root->ID == 0)
        root->ID = projects::NewRootId(m_roots);
    m_roots.push_back(std::move(root));
    return m_roots.back().get();
}

std::unique_ptr<CBkRootItem> CBkProject::RemoveRoot(CBkRootItem* root) {
    const auto found = std::find_if(m_roots.begin(), m_roots.end(),
                                    [root](const auto& listed) { return listed.get() == root; });
    if (found == m_roots.end())
        return nullptr;
    std::unique_ptr<CBkRootItem> removed = std::move(*found);
    m_roots.erase(found);
    return removed;
}

CBkRootItem* CBkProject::FindRootById(int32_t id) const {
    for (const auto& root : m_roots)
        if (root->ID == id)
            return root.get();
    return nullptr;
}

CBkRootItem* CBkProject::FindRootByPath(const std::string& folder, const CBkRootItem* except) const {
    // Roots hold their folder with its closing "/".
    const std::string stored = folder.empty() ? folder : common::AddBackslash(folder);
    for (const auto& root : m_roots)
        if (root.get() != except && root->GetRootPath() == stored)
            return root.get();
    return nullptr;
}

std::vector<projects::ProjectRoot> CBkProject::GetRootFolders(const CBkRootItem* except) const {
    std::vector<projects::ProjectRoot> roots;
    for (const auto& root : m_roots)
        if (root.get() != except)
            roots.push_back(root->GetReadFolders());
    return roots;
}

void CBkProject::RemoveAllRoots() { m_roots.clear(); }

int CBkProject::AddScheduleItem(const CBkScheduleItem& item) {
    CBkScheduleItem added = item;
    if (added.Id == 0)
        added.Id = projects::NewScheduleId(m_schedule);
    while (std::any_of(m_schedule.begin(), m_schedule.end(), [&added](const auto& e) { return e.Id == added.Id; }))
        added.Id = projects::NextId(added.Id);
    m_schedule.push_back(std::move(added));
    return static_cast<int>(m_schedule.size() - 1);
}

std::string CBkProject::GetPassword() const {
    return m_password.empty() ? std::string() : CZkBkPassword::Unscramble(m_password);
}

bool CBkProject::SetPassword(const std::string& plain) {
    std::string scrambled = CZkBkPassword::Scramble(plain);
    if (!plain.empty() && scrambled.empty())
        return false;
    m_password = std::move(scrambled);
    m_passwordUnread = false;
    m_passwordProblem = {};
    m_passwordKeyCheck = m_password.empty() ? std::string() : CZkBkPassword::KeyCheck();
    return true;
}
