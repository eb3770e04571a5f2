/*
 * Works out the texts, drive type and picture that the restore window shows for the place its
 * archives come from, and the window's title. DescribeSource fills a SourceDrive along one of two
 * paths, folder or drive, then derives the type name and image from the type that both paths set.
 * RestoreWindowTitle reads that type, so the source has to be described first.
 */
#include "restore/diskwindow/RestoreSource.h"

#include "common/FilesFolders.h"
#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "engine/discs/DiscTexts.h"
#include "engine/discs/DriveFacts.h"

namespace restore {

SourceDrive DescribeSource(const CBkProjectTarget& target) {
    SourceDrive shown;
    if (target.iTargetType == projects::TargetType::OtherFolder) {
        shown.driveText = target.sFolder;
        shown.type = platform::GetDriveType(target.sFolder);
        uint64_t freeBytes = 0;
        uint64_t totalBytes = 0;
        shown.sizeText = platform::GetSpace(target.sFolder, freeBytes, totalBytes) ? common::FormatSize(totalBytes, "%M")
                                                                                   : "Unknown size";
    } else {
        // GetCurrentRoot wins when it gives something; otherwise the target's Drive is used.
        const std::string root = target.drive.GetCurrentRoot().empty() ? target.drive.Drive : target.drive.GetCurrentRoot();
        shown.driveText = engine::DescribeDrive(root).driveText;
        shown.type = target.iTargetType == projects::TargetType::BackupFolder ? platform::DriveType::Fixed
                                                                                : target.drive.DriveType;
        const int64_t size = target.drive.Size;
        // Zero and negative values are markers, not sizes, and are sorted out before the cast: -1
        // as uint64_t would print as a huge size.
        shown.sizeText = size == 0  ? "Auto"
                         : size < 0 ? "Unknown size"
                                    : common::FormatSize(static_cast<uint64_t>(size), "%M");
    }
    shown.typeName = common::GetDriveTypeName(static_cast<int>(shown.type));
    shown.imageIndex = engine::DriveImageIndex(shown.type);
    return shown;
}

std::string RestoreWindowTitle(engine::RestoreMode mode, const std::string& project, const CBkProjectTarget& target,
                               const SourceDrive& shown) {
    using platform::DriveType;
    const bool driveNotAtHand = target.iTargetType == projects::TargetType::RemovableDrive &&
                                (shown.type == DriveType::Unknown || shown.type == DriveType::NoRootDir);
    const bool removable = shown.type == DriveType::Removable || shown.type == DriveType::CdRom || driveNotAtHand;
    // BackupFolder mode is tested first, so it gets this title even when the drive is removable. A
    // RemovableDrive target of type NoRootDir, in another mode, goes on to the titles below.
    if (mode == engine::RestoreMode::BackupFolder || !removable)
        return "Restaurar desde el HardDisk";
    if (mode == engine::RestoreMode::RemovableProject)
        return common::FormatText("Restaurar Proyec[%s] desde Unidad Extraible", project.c_str());
    return "Restaurar desde Unidad Extraible\\";
}

}  // namespace restore
