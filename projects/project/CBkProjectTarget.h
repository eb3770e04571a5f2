#pragma once
// Where a project's archives go (project.cfg [Drive]).

#include <cstdint>
#include <string>

#include "projects/config/CDiskDrive.h"

class CBkProjectTarget {
public:
    static constexpr int32_t kRemovableDrive = 0;  // also CD/DVD drives
    static constexpr int32_t kBackupFolder = 1;    // the program's own backup folder
    static constexpr int32_t kOtherFolder = 2;     // sFolder, on a local or network disk

    int32_t iTargetType = kRemovableDrive;
    bool bSaveLocalCopy = false;
    CDiskDrive drive;  // target type 0; stored under DrvLetter (its mount point or device) and the drive keys
    std::string sFolder;
};
