#include "platform/core/Flush.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/core/OpenFileLimit.h"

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

Status FlushNamesIn(const UniqueFd& folder, const std::string& path) {
    const size_t slash = path.rfind('/');
    if (fsync(folder.Get()) != 0 && errno != EBADF && errno != EINVAL)
        return Error::FromErrno("writing", slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const UniqueFd last(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!last && IsWantOfDescriptors(errno))
        return Error::FromErrno("opening", path);  // says nothing of the file: not flushed
    struct stat st {};
    if (last && fstat(last.Get(), &st) == 0 && S_ISREG(st.st_mode) && fsync(last.Get()) != 0)
        return Error::FromErrno("writing", path);
    return {};
}

FileSystemFlushes FlushesOf(const UniqueFd& fd) {
    struct statfs fs {};
    if (fstatfs(fd.Get(), &fs) != 0)
        return {};
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3, which share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return {.syncfsReaches = true, .closeReportsNothing = true};
    default:
        return {};
    }
}

bool SyncfsReachesTheDisk(const UniqueFd& fd) { return FlushesOf(fd).syncfsReaches; }

bool CloseReportsNothing(const UniqueFd& fd) { return FlushesOf(fd).closeReportsNothing; }

}  // namespace platform
