#pragma once
// What the restore window tells of the place its archives come from: the drive (its mount point
// with the volume's label) or the folder, the drive's type and picture, and its size.

#include <string>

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

}  // namespace restore
