#pragma once
// What the restore window tells of the place its archives come from: the drive (its mount point
// with the volume's label) or the folder, the drive's type and picture, and its size.

#include <string>

#include "engine/restore/RestoreRequest.h"
#include "projects/project/CBkProjectTarget.h"

namespace restore {

struct SourceDrive {
    std::string driveText;
    platform::DriveType type = platform::DriveType::Unknown;
    std::string typeName;
    std::string sizeText;
    int imageIndex = 5;  // engine::DriveImageIndex of the type
};

// A drive (or the program's backup folder, taken as a fixed drive) shows its record's size, "Auto"
// for none and "Unknown size" when it could not be read; a folder shows the size of the file system
// that holds it.
SourceDrive DescribeSource(const CBkProjectTarget& target);

// The restore window's title for its mode and the place `shown` describes (of `target`): "Restaurar
// desde el HardDisk" for the backup folder and any place that is not a removable drive (a folder on
// a fixed disk, a network share), "Restaurar Proyec[<project>] desde Unidad Extraible" (a project
// given) or "Restaurar desde Unidad Extraible\" for a removable drive or disc, and for a drive
// target whose drive is not at hand (a removable one not put in yet).
std::string RestoreWindowTitle(engine::RestoreMode mode, const std::string& project, const CBkProjectTarget& target,
                               const SourceDrive& shown);

}  // namespace restore
