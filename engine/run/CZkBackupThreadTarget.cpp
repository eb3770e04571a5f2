#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "engine/run/VolumeSizing.h"
#include <chrono>
#include <thread>

#include "platform/core/FileSystem.h"
#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

bool IsUnknownDriveType(platform::DriveType type) {
    return type == platform::DriveType::Unknown || type == platform::DriveType::NoRootDir;
}

std::string DriveTypeText(const CDiskDrive& drive) {
    const int type = static_cast<int>(drive.DriveType);
    return common::GetDriveTypeName(type) + "(" + std::to_string(type) + ")";
}

// An archive of the project already has the final name: a run of the same second.
bool IsNameTaken(const std::string& finalName) {
    return common::FileExists(finalName) || common::FileExists(common::ChangeFileExt(finalName, ".z01"));
}

// The names by the run's time, taken when no archive of the project has its final name yet: a run
// that starts in the second an earlier one was named in waits for the next second, so that the name
// keeps telling the time it was made.
engine::ArchiveNames NameByTheSecond(engine::TargetKind kind, const std::string& project,
                                     const engine::ArchivePlaces& places, platform::Time& namingTime) {
    constexpr int kSecondsTried = 5;
    const std::string owner = platform::ProcessOwnerTag();
    engine::ArchiveNames names;
    for (int tried = 0;; ++tried) {
        namingTime = platform::Time::Now();
        names = engine::MakeArchiveNames(kind, project, namingTime, owner, places);
        if (tried == kSecondsTried || !IsNameTaken(names.finalName))
            return names;
        while (platform::Time::Now() == namingTime)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

void CZkBackupThread::NameArchives() {
    CBkProjectTarget& target = m_request.project->Target;
    CDiskDrive& drive = target.drive;
    const std::string type = std::to_string(static_cast<int32_t>(target.iTargetType));

    if (target.iTargetType == projects::TargetType::RemovableDrive && IsUnknownDriveType(drive.DriveType)) {
        CZkBkConfig::ReadDriveInfo(drive);
        if (IsUnknownDriveType(drive.DriveType))
            Fail("Invalid Target Type - Unknown(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]",
                 false);
    }
    m_targetKind = engine::ChooseTargetKind(target);

    engine::ArchivePlaces places;
    places.folder = common::AddBackslash(target.sFolder);
    places.backupFolder = common::AddBackslash(m_request.project->GetConfig().BackupFolder);
    places.driveRoot = GetTargetDriveRoot();
    if (places.driveRoot.empty())
        places.driveRoot = common::AddBackslash(drive.Drive);  // for the names in the log; the checks below fail
    if (m_targetKind == engine::TargetKind::BurnedDisc)
        places.tempFolder = m_request.project->GetConfig().GetTempFolder();
    const engine::ArchiveNames names = NameByTheSecond(m_targetKind, m_request.project->GetName(), places, m_namingTime);
    m_temporaryArchiveName = names.temporaryName;
    m_finalArchiveName = names.finalName;

    const auto logNames = [this](const std::string& targetLine) {
        Log(kLogGeneral, targetLine);
        Log(kLogDetail, "Temp archive name [" + m_temporaryArchiveName + "]");
        Log(kLogGeneral, "New archive name [" + m_finalArchiveName + "]");
        FlushLog();
    };
    const auto measure = [this](const std::string& path) {
        if (!GetTargetDiskSpace(kFreeSpace | kTotalSize)) {
            Log(kLogWarning, "Cannot get free disk space on [" + path + "]");
            FlushLog();
        }
    };

    switch (m_targetKind) {
    case engine::TargetKind::Folder:
        m_inPlace = target.bSaveLocalCopy ? 1 : 0;
        logNames("Target Type - Folder(" + type + "), [" + target.sFolder + "]");
        if (!common::IsValidPath(places.folder) && !common::CreateDirTree(places.folder))
            Fail("Failed create target folder [" + target.sFolder + "]");
        measure(target.sFolder);
        break;
    case engine::TargetKind::LocalDisk:
        m_inPlace = 0;
        logNames("Target Type - Local Disk(" + type + "), [" + m_request.project->GetConfig().BackupFolder + "]");
        measure(m_request.project->GetConfig().BackupFolder);
        // The project's folder in the backup folder is made when there is something to store.
        break;
    case engine::TargetKind::BurnedDisc:
        m_inPlace = 0;
        logNames("Target Type - CD/DVD Disk(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]");
        OpenDiscRecorder();
        if (!HasWritableDisc())
            Fail("No writable disk in target drive [" + drive.Drive + "]!");
        EraseDiscTarget();
        break;
    case engine::TargetKind::Drive:
        m_inPlace = 0;
        logNames("Target Type - Removable Disk(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]");
        if (!ReadTargetVolumeInfo())
            Fail("Target disk [" + drive.Drive + "] is absent!");
        EraseRemovableTarget();
        if (!common::IsValidPath(names.targetFolder) && !platform::MakeFolder(names.targetFolder))
            Fail("Failed create folder [" + names.targetFolder + "]");
        break;
    }
    RemoveKilledRunsArchives();
}

void CZkBackupThread::RemoveKilledRunsArchives() {
    const std::string project = m_request.project->GetName();
    const platform::Result<size_t> removed = platform::RemoveStaleItems(
        common::GetFileDir(m_temporaryArchiveName),
        [&project](const platform::DirectoryItem& item, const std::string& path) {
            const std::string owner = engine::TemporaryArchiveOwner(project, item.name);
            return !owner.empty() && platform::IsLeftByEndedProcess(owner, path);
        },
        [](const std::string& path) { return platform::RemoveFile(path); });
    if (!removed) {
        Log(kLogWarning, "Failed - Erasing temp files: " + removed.GetError().Text());
        FlushLog();
    } else if (*removed > 0) {
        Log(kLogDetail, "Erased " + std::to_string(*removed) + " temp file(s) of an interrupted backup");
        FlushLog();
    }
}
