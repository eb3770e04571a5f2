#pragma once
// Whether a backup run erases its target medium before it writes: a removable drive written
// directly, or a rewritable disc. The erase setting says ask, always or never (any other number).
// An unattended run never asks and never erases unless the setting says always; where an attended
// run would ask or the disc must be formatted, it stops with a message instead.

#include <cstdint>

#include "platform/burn/DiscRecorder.h"
#include "platform/core/Drives.h"
#include "projects/config/CZkBkConfig.h"

namespace engine {

enum class EraseChoice {
    Keep,    // write to the medium as it is
    Ask,     // ask the user (attended runs only)
    Erase,   // erase without asking
    Refuse,  // an unattended run that may not erase what it would have to: the run fails
};

struct RemovableEraseFacts {
    projects::EraseDisk eraseSetting = projects::EraseDisk::Ask;
    bool unattended = false;
    bool directWrite = false;
    platform::DriveType driveType = platform::DriveType::Removable;
    bool empty = false;  // nothing on the medium
};

EraseChoice DecideRemovableErase(const RemovableEraseFacts& facts);

struct DiscEraseFacts {
    projects::EraseDisk eraseSetting = projects::EraseDisk::Ask;
    bool unattended = false;
    platform::DiscMediaType mediaType = platform::DiscMediaType::Unknown;
    int64_t capacity = 0;   // bytes
    int64_t freeSpace = 0;  // bytes
    bool mediumFlag = false;  // the disc holds earlier sessions and stays open
};

// A DVD+RW, and a DVD-RAM or DVD-RW below 4,700,000,000 bytes, are formatted in full rather than
// quickly erased.
bool NeedsFormat(platform::DiscMediaType type, int64_t capacity);

EraseChoice DecideDiscErase(const DiscEraseFacts& facts);

}  // namespace engine
