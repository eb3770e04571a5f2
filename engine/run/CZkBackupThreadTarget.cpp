#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "engine/run/VolumeSizing.h"
#include "platform/core/FileSystem.h"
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

}  // namespace

void CZkBackupThread::NameArchives() {
    m_namingTime = platform::Time::Now();
    CBkProjectTarget& target = m_project->Target;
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
    places.backupFolder = common::AddBackslash(m_project->GetConfig().BackupFolder);
    places.driveRoot = GetTargetDriveRoot();
    if (places.driveRoot.empty())
        places.driveRoot = common::AddBackslash(drive.Drive);  // for the names in the log; the checks below fail
    if (m_targetKind == engine::TargetKind::BurnedDisc)
        places.tempFolder = m_project->GetConfig().GetTempFolder();
    const engine::ArchiveNames names =
        engine::MakeArchiveNames(m_targetKind, m_project->GetName(), m_namingTime, places);
    m_temporaryArchiveName = names.temporaryName;
    m_finalArchiveName = names.finalName;
    m_targetFolder = names.targetFolder;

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
        ApplySizing(engine::WholeVolumeSizing());
        break;
    case engine::TargetKind::LocalDisk:
        m_inPlace = 0;
        logNames("Target Type - Local Disk(" + type + "), [" + m_project->GetConfig().BackupFolder + "]");
        measure(m_project->GetConfig().BackupFolder);
        ApplySizing(engine::WholeVolumeSizing());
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
        if (!common::IsValidPath(m_targetFolder) && !platform::MakeFolder(m_targetFolder))
            Fail("Failed create folder [" + m_targetFolder + "]");
        break;
    }
}
