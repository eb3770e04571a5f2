#pragma once
// Where a project's archives go (project.cfg [Drive]).

#include <cstdint>
#include <string>

#include "projects/config/CDiskDrive.h"
#include "projects/stored/StoredEnumRange.h"

namespace projects {

enum class TargetType : int32_t {
    RemovableDrive = 0,  // also CD/DVD drives
    BackupFolder = 1,    // the program's own backup folder
    OtherFolder = 2,     // sFolder, on a local or network disk
};

template <>
struct StoredEnumRange<TargetType> {
    static constexpr int kMin = 0, kMax = 2;
};

}  // namespace projects

class CBkProjectTarget {
public:
    projects::TargetType iTargetType = projects::TargetType::RemovableDrive;
    bool bSaveLocalCopy = false;
    CDiskDrive drive;  // target type 0; stored under DrvLetter (its mount point or device) and the drive keys
    std::string sFolder;

    bool operator==(const CBkProjectTarget&) const = default;
};
