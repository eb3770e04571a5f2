#include "restore/diskwindow/RestoreSource.h"

#include "common/FilesFolders.h"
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
        const std::string root = target.drive.GetCurrentRoot().empty() ? target.drive.Drive : target.drive.GetCurrentRoot();
        shown.driveText = engine::DescribeDrive(root).driveText;
        shown.type = target.iTargetType == projects::TargetType::BackupFolder ? platform::DriveType::Fixed
                                                                                : target.drive.DriveType;
        const int64_t size = target.drive.Size;
        shown.sizeText = size == 0  ? "Auto"
                         : size < 0 ? "Unknown size"
                                    : common::FormatSize(static_cast<uint64_t>(size), "%M");
    }
    shown.typeName = common::GetDriveTypeName(static_cast<int>(shown.type));
    shown.imageIndex = engine::DriveImageIndex(shown.type);
    return shown;
}

}  // namespace restore
