/*
 * Settles where the run's archive goes and what it is called, and clears away what interrupted
 * runs left there. NameArchives completes the drive's details, chooses the kind of target,
 * collects the folders and takes the names from the clock. Only then can the medium check the
 * target, since the check is given the names, and the clean-up follows in the folder of the
 * temporary name.
 */
#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/run/VolumeSizing.h"
#include <chrono>
#include <thread>

#include "platform/core/FileSystem.h"
#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// NoRootDir counts as unknown as well, so both lead to a fresh look at the drive.
bool IsUnknownDriveType(platform::DriveType type) {
    return type == platform::DriveType::Unknown || type == platform::DriveType::NoRootDir;
}

std::string DriveTypeText(const CDiskDrive& drive) {
    const int type = static_cast<int>(drive.DriveType);
    return common::GetDriveTypeName(type) + "(" + std::to_string(type) + ")";
}

// An archive of the project already has the final name: a run of the same second.
bool IsNameTaken(const std::string& finalName) {
    // In a split ZIP the first part ends in .z01 and only the last has the final name, so a set
    // without its last part still counts as taken.
    return common::FileExists(finalName) || common::FileExists(common::ChangeFileExt(finalName, ".z01"));
}

// The names by the run's time, taken when no archive of the project has its final name yet: a run
// that starts in the second an earlier one was named in waits for the next second, so that the name
// keeps telling the time it was made.
engine::ArchiveNames NameByTheSecond(engine::TargetKind kind, const std::string& project,
                                     const engine::ArchivePlaces& places, platform::Time& namingTime) {
    // Allows five waits, so at most six names: at tried == 5 the name is returned without a test.
    // The caller therefore cannot take the returned name as proven free.
    constexpr int kSecondsTried = 5;
    const std::string owner = platform::ProcessOwnerTag();
    engine::ArchiveNames names;
    for (int tried = 0;; ++tried) {
        namingTime = platform::Time::Now();
        names = engine::MakeArchiveNames(kind, project, namingTime, owner, places);
        if (tried == kSecondsTried || !IsNameTaken(names.finalName))
            return names;
        // Tests for a different time, not a later one, so a clock set back ends the wait too.
        while (platform::Time::Now() == namingTime)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// Returns the plan with names and namingTime from the same clock reading. Leaves through Fail if
// the type of a removable drive stays unknown even after it is read again.
CZkBkTargetPlan CZkBackupThread::NameArchives(CZkBkRunTarget& medium) {
    CBkProjectTarget& target = m_request.project->Target;
    CDiskDrive& drive = target.drive;
    const std::string type = std::to_string(static_cast<int32_t>(target.iTargetType));

    if (target.iTargetType == projects::TargetType::RemovableDrive && IsUnknownDriveType(drive.DriveType)) {
        // `drive` refers into the project's own target, so what is read here also reaches
        // SizeVolumes, which uses the same drive type.
        CZkBkConfig::ReadDriveInfo(drive);
        if (IsUnknownDriveType(drive.DriveType))
            Fail("Invalid Target Type - Unknown(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]",
                 false);
    }
    CZkBkTargetPlan plan;
    plan.kind = engine::ChooseTargetKind(target);
    plan.fixedOrRemote = drive.DriveType == platform::DriveType::Fixed || drive.DriveType == platform::DriveType::Remote;

    engine::ArchivePlaces places;
    places.folder = common::AddBackslash(target.sFolder);
    places.backupFolder = common::AddBackslash(m_request.project->GetConfig().BackupFolder);
    places.driveRoot = medium.MediumRoot();
    // Copied before the fallback below, so plan.driveRoot stays empty when the medium has no root,
    // while the names still get a drive to show.
    if (plan.kind == engine::TargetKind::Drive)
        plan.driveRoot = places.driveRoot;
    if (places.driveRoot.empty())
        places.driveRoot = common::AddBackslash(drive.Drive);  // for the names in the log; the checks below fail
    if (plan.kind == engine::TargetKind::BurnedDisc)
        places.tempFolder = m_request.project->GetConfig().GetTempFolder();
    plan.names = NameByTheSecond(plan.kind, m_request.project->GetName(), places, plan.namingTime);
    const engine::ArchiveNames& names = plan.names;

    std::string targetLine;
    switch (plan.kind) {
    case engine::TargetKind::Folder:
        targetLine = "Target Type - Folder(" + type + "), [" + target.sFolder + "]";
        break;
    case engine::TargetKind::LocalDisk:
        targetLine = "Target Type - Local Disk(" + type + "), [" + m_request.project->GetConfig().BackupFolder + "]";
        break;
    case engine::TargetKind::BurnedDisc:
        targetLine = "Target Type - CD/DVD Disk(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]";
        break;
    case engine::TargetKind::Drive:
        targetLine = "Target Type - Removable Disk(" + type + "), " + DriveTypeText(drive) + ", [" + drive.Drive + "]";
        break;
    }
    Log(kLogGeneral, targetLine);
    Log(kLogDetail, "Temp archive name [" + names.temporaryName + "]");
    Log(kLogGeneral, "New archive name [" + names.finalName + "]");
    // Flushed before the check, so that the log already shows the target and both names if the
    // check ends the run.
    FlushLog();
    medium.CheckTarget(plan.kind, names);
    RemoveKilledRunsArchives(names.temporaryName);
    return plan;
}

// Erases temporary archives of this project whose owning process has ended; those of a running
// process stay. A failure is only a warning, and the run goes on.
void CZkBackupThread::RemoveKilledRunsArchives(const std::string& temporaryArchive) {
    const std::string project = m_request.project->GetName();
    const platform::Result<size_t> removed = platform::RemoveStaleItems(
        common::GetFileDir(temporaryArchive),
        [&project](const platform::DirectoryItem& item, const std::string& path) {
            // The owner is empty for a name that is not a temporary archive of this project, which
            // keeps other files in the folder out of the removal.
            const std::string owner = engine::TemporaryArchiveOwner(project, item.name);
            return !owner.empty() && platform::IsLeftByEndedProcess(owner, path);
        },
        [](const std::string& path) { return platform::RemoveFile(path); });
    if (!removed) {
        Log(kLogWarning, "Failed - Erasing temp files: " + common::SpanishErrorText(removed.GetError()));
        FlushLog();
    } else if (*removed > 0) {
        Log(kLogDetail, "Erased " + std::to_string(*removed) + " temp file(s) of an interrupted backup");
        FlushLog();
    }
}
