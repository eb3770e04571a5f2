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

// The name an archive picked by hand must match: "<project>_*.zip" for one project's archives
// (a project given), else "*.zip".
std::string ArchiveNamePattern(const std::string& projectName);
// Whether the file name (without its folder) matches the pattern, as the shell's wildcards do
// (without regard to case).
bool IsArchiveName(const std::string& fileName, const std::string& pattern);

}  // namespace restore
