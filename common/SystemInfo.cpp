/*
 * Finds the mount that holds a path and judges by its file system's name whether file times there
 * are UTC.
 */
#include "common/SystemInfo.h"

#include "common/FilesFolders.h"
#include "platform/core/Mounts.h"

#include <array>

namespace common {

namespace {

bool KeepsLocalTimes(const std::string& fsType) {
    static const std::array<std::string, 4> kLocalTimeTypes = {"vfat", "msdos", "fat", "exfat"};
    for (const std::string& type : kLocalTimeTypes) {
        if (fsType == type)
            return true;
    }
    return false;
}

}  // namespace

bool IsNtfsLikeVolume(const std::string& path, std::string* fsName) {
    // Cleared first, so that a failure return leaves no old name behind.
    if (fsName)
        fsName->clear();
    std::string root;
    if (!GetVolumeRootPath(path, root) || root.empty())
        return false;
    auto mount = platform::FindMount(root);
    if (!mount || mount->fsType.empty())
        return false;
    if (fsName)
        *fsName = mount->fsType.substr(0, 32);
    // Tests the full name, not the shortened copy given to the caller.
    return !KeepsLocalTimes(mount->fsType);
}

}  // namespace common
