// The configuration's services: temporary folder, templates and project types, registered file
// types, drive detection and the choice of a target drive.

#include <algorithm>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SystemFolders.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Places.h"
#include "platform/core/TextParts.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/FileMask.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "projects/stored/StoredFields.h"

namespace {

// Ends in its own slash, so it goes straight after a folder text that already has one, and the
// result needs no further AddBackslash.
constexpr const char* kTempName = "$QuentoBackup/";
constexpr int64_t kMiB = 1024 * 1024;

// An existing usable folder, or one made now. The program's own folder in the shared system
// temporary folder is made private to this user, and one found there must be.
bool PrepareTempFolder(const std::string& folder, bool makePrivate) {
    // A relative path would follow the process's current directory, so it is refused before
    // anything is created.
    if (folder.empty() || folder.front() != '/')
        return false;
    if (!common::IsValidPath(folder)) {
        if (!common::CreateDirTree(folder))
            return false;
        // Only a folder made by this call gets its mode set. One that was already there keeps its
        // mode and has to pass the ownership test below as it stands.
        if (makePrivate)
            (void)platform::SetMode(common::RemoveBackslash(folder), 0700);  // judged below
    }
    return CZkBkConfig::IsUsableTempFolder(folder) &&
           (!makePrivate || platform::IsOwnFolder(common::RemoveBackslash(folder), true));
}

// The *.fsh files of a folder (any case of the extension), by name.
std::vector<std::string> TemplateFiles(const std::string& folder) {
    std::vector<std::string> names;
    platform::DirectoryReader reader;
    if (!reader.Open(folder, platform::DirectoryReader::Detail::KindOnly))
        return names;
    for (platform::DirectoryItem item; reader.Next(item);) {
        if (item.kind == platform::DirectoryItem::Kind::File && projects::PathMatchSpec(item.name, "*.fsh"))
            names.push_back(std::move(item.name));
    }
    // The directory gives names in no fixed order and std::sort is not stable, so names equal but
    // for case need the second comparison: "A.fsh" then comes before "a.fsh" every time.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = projects::CompareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// A fixed disk counts only when it is attached by USB; other fixed disks and unknown types are
// left out of detection.
bool IsDetectedType(const platform::Drive& drive) {
    switch (drive.type) {
    case platform::DriveType::Removable:
    case platform::DriveType::Remote:
    case platform::DriveType::CdRom:
        return true;
    case platform::DriveType::Fixed:
        return drive.usb;
    default:
        return false;
    }
}

// DirectWrite must be set in the record before this call, because the size assumed for a CD
// depends on it.
void FillDriveInfo(CDiskDrive& record, const platform::Drive& drive) {
    record.DriveType = drive.type;
    uint64_t freeBytes = 0, totalBytes = 0;
    const bool known = platform::GetSpace(drive.mount.mountPoint, freeBytes, totalBytes);
    // A total too large for int64_t becomes 0, the same as an unknown one, instead of turning
    // negative in the cast.
    record.Size = known && totalBytes <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(totalBytes) : 0;
    // A total of 1 MiB or less is not taken as a real capacity. A CD drive then gets an assumed
    // one, 550 MiB (576716800 bytes) with DirectWrite and 650 MiB without; other drives get 0,
    // meaning unknown.
    if (record.Size <= kMiB) {
        if (drive.type == platform::DriveType::CdRom)
            record.Size = record.DirectWrite ? 550 * kMiB : 650 * kMiB;
        else
            record.Size = 0;
    }
}

}  // namespace

// ---- Temporary folder -----------------------------------------------------------------------

std::string CZkBkConfig::GetSystemTempFolder() { return common::AddBackslash(platform::ProgramTempFolder()); }

std::string CZkBkConfig::GetTempFolder() {
    // BuildTempFolder reads three settings and takes no lock itself. The mutex is recursive, so a
    // thread that already holds it can still call this.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return BuildTempFolder();
}

// Works out the path without creating the folder. An empty result means the chosen place has no
// folder set, which BuildTempFolder takes as a reason to fall back. A backup folder "/data/bk"
// gives "/data/bk/Temp/$QuentoBackup/".
std::string CZkBkConfig::GetTempFolderOf(projects::TempFolderType tempType, const std::string& backupFolder,
                                         const std::string& chosenFolder) {
    switch (tempType) {
    case projects::TempFolderType::InBackupFolder:
        return backupFolder.empty() ? std::string() : common::AddBackslash(backupFolder) + "Temp/" + kTempName;
    case projects::TempFolderType::InChosenFolder:
        return chosenFolder.empty() ? std::string() : common::AddBackslash(chosenFolder) + kTempName;
    default:
        return GetSystemTempFolder();
    }
}

std::string CZkBkConfig::BuildTempFolder() const {
    const std::string folder = GetTempFolderOf(iTempType, BackupFolder, sTempFolder);
    // Only the system choice is made private; a folder under the backup folder or one the user
    // chose keeps the mode it was created with.
    if (!folder.empty() && PrepareTempFolder(folder, folder == GetSystemTempFolder()))
        return folder;
    // Never the system temporary folder itself: everything in the folder returned here may be deleted.
    const std::string system = GetSystemTempFolder();
    if (PrepareTempFolder(system, true))
        return system;
    const std::string own = common::AddBackslash(platform::ProgramHome()) + kTempName;
    PrepareTempFolder(own, true);
    // Returned whether or not it could be prepared, so the caller gets a path in every case but
    // must still handle a failure to write there.
    return own;
}

// The contents of an accepted folder may be deleted, so besides being the user's own it must not
// be a place that holds other data: a volume's root, "/", the home folder or the shared temporary
// folder.
bool CZkBkConfig::IsUsableTempFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return false;
    const std::string path = common::RemoveBackslash(folder);
    if (path.empty() || !platform::IsOwnFolder(path))
        return false;
    std::string root;
    uint8_t isRoot = 0;
    if (common::GetVolumeRootPath(folder, root, &isRoot) && isRoot)
        return false;
    // Compared as files and not as texts, since one folder can be reached under several spellings.
    return !platform::SameFile(path, "/") && !platform::SameFile(path, platform::HomeFolder()) &&
           !platform::SameFile(path, platform::TempFolder());
}

// ---- Templates and project types -------------------------------------------------------------

namespace {

constexpr const char* kPluginFolderName = "Plugin";

}  // namespace

std::string CZkBkConfig::GetPluginFolder() {
    return common::AddBackslash(platform::ProgramHome()) + kPluginFolderName + "/";
}

platform::Result<platform::HeldFolder> CZkBkConfig::PluginFolderHeld() const {
    // With no configuration folder open the result is a success holding an empty HeldFolder, not
    // an error, so callers must check for both.
    if (!m_folder.IsOpen())
        return platform::HeldFolder();
    return m_folder.OpenIn(kPluginFolderName);
}

std::string CZkBkConfig::GetShippedTemplatesFolder() {
    const std::string program = common::GetProgramPath();
    if (program.empty())
        return std::string();
    // A program in /usr/bin gives /usr/share/quentobackup/templates/.
    return common::AddBackslash(
        platform::NormalPath(platform::FolderOf(program) + "/../share/quentobackup/templates"));
}

bool CZkBkConfig::InstallShippedTemplates() {
    const std::string plugin = GetPluginFolder();
    // An existing folder ends the work even when it is empty, so templates the user removed do not
    // come back and edited ones are not overwritten.
    if (common::IsValidPath(plugin))
        return true;
    if (!common::CreateDirTree(plugin))
        return false;
    const std::string shipped = GetShippedTemplatesFolder();
    for (const std::string& name : TemplateFiles(shipped)) {
        // A template that cannot be read or written is skipped; false is returned only when the
        // folder itself cannot be made.
        if (const platform::Result<std::string> content = platform::ReadWholeFile(shipped + name))
            (void)platform::WriteFileAtomic(plugin + name, *content);
    }
    return true;
}

// Rebuilds the whole list, so an index from FindProjectType does not hold beyond this call.
// Installing comes first so that a first run already lists the shipped templates.
void CZkBkConfig::LoadProjectTypes() {
    ProjectTypes.clear();
    InstallShippedTemplates();
    const std::string plugin = GetPluginFolder();
    for (const std::string& name : TemplateFiles(plugin)) {
        CBkTemplateInfo info;
        info.Path = plugin + name;
        // The result is not looked at: a file with an unreadable header still gets its entry.
        projects::ReadTemplateHeader(info.Path, info.Description, &info.Flags);
        ProjectTypes.push_back(std::move(info));
    }
}

int CZkBkConfig::FindProjectType(const std::string& path) const {
    if (path.empty())
        return -1;
    for (size_t i = 0; i < ProjectTypes.size(); ++i) {
        // Compared exactly, case included, with the path LoadProjectTypes built from the plugin
        // folder and the file name.
        if (ProjectTypes[i].Path == path)
            return static_cast<int>(i);
    }
    return -1;
}

void CZkBkConfig::LoadRegisteredFileTypes() { RegisteredFileTypes::Load(); }

// ---- Drives ------------------------------------------------------------------------------------

bool CZkBkConfig::ReadDriveInfo(CDiskDrive& record) {
    // Reset first, so a drive that is no longer mounted does not keep its earlier type and size.
    record.DriveType = platform::DriveType::Unknown;
    record.Size = 0;
    const std::optional<platform::Drive> drive = CDiskDrive::FindMounted(record.Drive);
    if (!drive)
        return false;
    FillDriveInfo(record, *drive);
    return true;
}

void CZkBkConfig::DetectDrives() {
    // Entries with AutoDetectOff set survive; the others are dropped and found afresh, so drives
    // that are gone leave the list.
    DiskDrives.erase(std::remove_if(DiskDrives.begin(), DiskDrives.end(),
                                    [](const CDiskDrive& d) { return d.AutoDetectOff == 0; }),
                     DiskDrives.end());
    for (const platform::Drive& drive : platform::ListDrives()) {
        // A mount point with a line break cannot be stored, and would make every save fail.
        if (!IsDetectedType(drive) || !projects::CheckLineText(drive.mount.mountPoint, ""))
            continue;
        CDiskDrive record;
        record.Drive = drive.mount.mountPoint;
        record.DirectWrite = 1;
        FillDriveInfo(record, drive);
        // Finds the insertion place that keeps the list ascending by mount point: "/media/b" goes
        // between "/media/a" and "/media/c". This relies on the kept entries being in that order.
        auto place = std::find_if(DiskDrives.begin(), DiskDrives.end(),
                                  [&](const CDiskDrive& d) { return d.Drive >= record.Drive; });
        if (place != DiskDrives.end() && place->Drive == record.Drive) {
            // An entry with AutoDetectOff set wins over the detected drive. Otherwise the entry
            // came from this same loop, and the later drive at that mount point replaces it.
            if (place->AutoDetectOff == 0)
                *place = record;
        } else {
            DiskDrives.insert(place, record);
        }
    }
}

// On entry drive.Drive names the caller's own drive, read only with preferOwnDrive; on return the
// record holds the choice. The order is own drive, DefDrvLetter, first CD drive, first drive of
// any type, passing over disabled ones each time.
int CZkBkConfig::CheckDiskDrives(CDiskDrive& drive, bool preferOwnDrive) const {
    if (DiskDrives.empty()) {
        // With no drives configured the caller still gets a filled record, with an empty path; -1
        // says that it belongs to no list entry.
        drive = CDiskDrive{std::string(), platform::DriveType::Removable, 1457500, 1, 1, 0};
        return -1;
    }
    auto choose = [&](auto test) -> int {
        for (size_t i = 0; i < DiskDrives.size(); ++i) {
            if (test(DiskDrives[i]))
                return static_cast<int>(i);
        }
        return -1;
    };
    auto firstWith = [&](const std::string& name) {
        return choose([&](const CDiskDrive& d) { return d.Drive == name; });
    };
    int index = -1;
    if (preferOwnDrive) {
        const int own = firstWith(drive.Drive);
        if (own >= 0 && !DiskDrives[own].Disabled)
            index = own;
    }
    if (index < 0 && !DefDrvLetter.empty()) {
        const int preferred = firstWith(DefDrvLetter);
        if (preferred >= 0 && !DiskDrives[preferred].Disabled)
            index = preferred;
    }
    if (index < 0) {
        index = choose([](const CDiskDrive& d) { return !d.Disabled && d.DriveType == platform::DriveType::CdRom; });
    }
    if (index < 0)
        index = choose([](const CDiskDrive& d) { return !d.Disabled; });
    // Reached when every drive is disabled: the first one is returned all the same, so a caller
    // that cares must test Disabled itself.
    if (index < 0)
        index = 0;
    drive = DiskDrives[index];
    return index;
}
