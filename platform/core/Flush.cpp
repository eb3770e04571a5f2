#include "platform/core/Flush.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

Status FlushDescriptor(const UniqueFd& fd, const std::string& path) {
    if (fsync(fd.Get()) != 0)
        return Error::FromErrno("writing", path);
    return {};
}

Status FlushFile(const std::string& path) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd)
        return Error::FromErrno("opening", path);
    return FlushDescriptor(fd, path);
}

Status FlushFolder(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return Error::FromErrno("opening", path);
    if (fsync(fd.Get()) != 0 && errno != EINVAL)
        return Error::FromErrno("writing", path);
    return {};
}

Status FlushFileSystemOf(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == EACCES)
        fd.Reset(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return Error::FromErrno("opening", path);
    if (syncfs(fd.Get()) != 0)
        return Error::FromErrno("writing", path);
    return {};
}

bool SyncfsReachesTheDisk(const UniqueFd& fd) {
    struct statfs fs {};
    if (fstatfs(fd.Get(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3, which share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool CloseReportsNothing(const UniqueFd& fd) { return SyncfsReachesTheDisk(fd); }

}  // namespace platform
