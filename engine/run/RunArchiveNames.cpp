#include "engine/run/RunArchiveNames.h"

#include "platform/core/Drives.h"
#include "projects/project/CBkProjectTarget.h"

namespace engine {

TargetKind ChooseTargetKind(const CBkProjectTarget& target) {
    if (target.iTargetType == projects::TargetType::OtherFolder)
        return TargetKind::Folder;
    if (target.iTargetType != projects::TargetType::RemovableDrive)
        return TargetKind::LocalDisk;
    const CDiskDrive& drive = target.drive;
    // A disc written directly and kept (auto-detection off) is written like a removable disk.
    if (drive.DriveType == platform::DriveType::CdRom &&
        (drive.DirectWrite == 0 || drive.AutoDetectOff == 0))
        return TargetKind::BurnedDisc;
    return TargetKind::Drive;
}

std::string TemporaryArchiveSuffix(platform::Time runTime) { return runTime.Format("_t%m%d%Y_%H%M%S") + "_$$$.zip"; }

std::string FinalArchiveSuffix(platform::Time runTime) { return runTime.Format("_m%m-%d-%Y_%H#%M#%S.zip"); }

ArchiveNames MakeArchiveNames(TargetKind kind, const std::string& projectName, platform::Time runTime,
                              const ArchivePlaces& places) {
    const std::string temporary = projectName + TemporaryArchiveSuffix(runTime);
    const std::string final = projectName + FinalArchiveSuffix(runTime);
    ArchiveNames names;
    switch (kind) {
    case TargetKind::Folder:
        names.temporaryName = places.folder + temporary;
        names.finalName = places.folder + final;
        break;
    case TargetKind::BurnedDisc:
        names.temporaryName = places.tempFolder + temporary;
        names.finalName = places.driveRoot + projectName + "/" + final;
        break;
    case TargetKind::Drive:
        names.targetFolder = places.driveRoot + projectName + "/";
        names.temporaryName = names.targetFolder + temporary;
        names.finalName = names.targetFolder + final;
        break;
    case TargetKind::LocalDisk:
        names.temporaryName = places.backupFolder + projectName + "/" + temporary;
        names.finalName = places.backupFolder + projectName + "/" + final;
        break;
    }
    return names;
}

}  // namespace engine
