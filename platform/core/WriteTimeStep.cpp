#include "platform/core/WriteTimeStep.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <optional>

#include "platform/core/Mounts.h"

namespace platform {

namespace {

// Whether the FUSE file system at `path` is a FAT driver's (fusefat): FUSE shows one magic number
// for every server, and only the mount's type names it.
bool IsFatOverFuse(const std::string& path) {
    const std::optional<MountInfo> mount = FindMount(path);
    return mount && (mount->fsType == "fuse.fusefat" || mount->fsType == "fuseblk.fusefat");
}

}  // namespace

int WriteTimeStep(const std::string& path) {
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0)
        return 1;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MSDOS_SUPER_MAGIC:  // vfat and msdos share it
        return kLargestWriteTimeStep;
    case FUSE_SUPER_MAGIC:
        return IsFatOverFuse(path) ? kLargestWriteTimeStep : 1;
    default:
        return 1;
    }
}

}  // namespace platform
