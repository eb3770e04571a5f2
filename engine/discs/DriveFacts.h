#pragma once
// What the erase and clear windows show of the drive they work on.

#include "platform/core/Drives.h"

#include <string>

namespace engine {

struct DriveFacts {
    platform::DriveType type = platform::DriveType::NoRootDir;
    std::string driveText;  // the drive as given, with " [label]" when its volume could be read
    std::string typeName;   // the drive type's name
    int imageIndex = 5;     // the drive type's picture
};

// A drive named by its root (a mount point) or, for a disc drive that holds no mounted disc, by
// its device ("/dev/sr0").
DriveFacts DescribeDrive(const std::string& drive);

// A size for the capacity and free-space boxes, or "Unknown size".
std::string SpaceText(bool known, uint64_t bytes);

}  // namespace engine
