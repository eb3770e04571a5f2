#include "platform/core/Flush.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/core/Mounts.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/TempFiles.h"

namespace platform {

namespace {

// A file the naming just touched, opened to be flushed: `name` in the folder where it is still a
// regular file there. Nothing where it is gone (moved away, removed) or cannot be opened (errno
// tells).
UniqueFd NamedFileToFlush(const UniqueFd& folder, const std::string& name) {
    UniqueFd file(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file && (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        file.Reset();
    return file;
}

// A new file made in the folder and flushed at once: made in the file system's running
// transaction, its flush commits that transaction, the folder's new names with it, where the
// folder's own flush is taken for nothing (a file untouched since its last flush would commit
// nothing). Made without a name where the system can, else under a temporary name removed
// again (one a power cut leaves behind is swept as a killed save's leftover).
Status FlushThroughANewFile(const UniqueFd& folder, const std::string& path) {
    std::string tempName;
    UniqueFd file(openat(folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!file && !IsWantOfDescriptors(errno))
        file = MakeTempFileIn(folder, "flush", tempName);
    if (!file)
        return Error::FromErrno("writing", path);
    const bool flushed = fsync(file.Get()) == 0;
    const int error = errno;
    if (!tempName.empty())
        (void)unlinkat(folder.Get(), tempName.c_str(), 0);
    return flushed ? Status() : Error("writing", path, error);
}

}  // namespace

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
    return FlushNamesThroughAFile(fd, path);
}

Status FlushNamesThroughAFile(const UniqueFd& folder, const std::string& path) {
    if (FlushesOf(folder).syncfsReaches)
        return {};
    return FlushThroughANewFile(folder, path);
}

namespace {

// The folder at `path`, opened to flush its file system: only to reach it where it may not be read.
UniqueFd OpenToFlushItsFileSystem(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == EACCES)
        fd.Reset(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

bool LiesOn(const UniqueFd& fd, uint64_t device) {
    struct stat st {};
    return fd && fstat(fd.Get(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == device;
}

// A mount point of the file system on `device`, opened; nothing where the table lists none (or
// cannot be read: its reason in `failure`) or none of them can be opened (errno tells).
UniqueFd OpenMountOf(uint64_t device, bool& listed, Status& failure) {
    const Result<std::vector<MountInfo>> mounts = ReadMounts();
    if (!mounts) {
        failure = mounts.GetError();
        return {};
    }
    for (const MountInfo& mount : *mounts) {
        if (makedev(mount.major, mount.minor) != device)
            continue;
        listed = true;
        UniqueFd fd = OpenToFlushItsFileSystem(mount.mountPoint);
        if (LiesOn(fd, device))
            return fd;
    }
    return {};
}

}  // namespace

Status FlushFileSystemOf(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    const UniqueFd fd = OpenToFlushItsFileSystem(path);
    if (!fd)
        return Error::FromErrno("opening", path);
    if (syncfs(fd.Get()) != 0)
        return Error::FromErrno("writing", path);
    return {};
}

Status FlushFileSystemOn(uint64_t device, const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    UniqueFd fd = OpenToFlushItsFileSystem(path);
    if (!LiesOn(fd, device)) {
        const int opening = fd ? ENOENT : errno;
        if (IsWantOfDescriptors(opening))
            return Error("opening", path, opening);
        bool listed = false;
        Status failure;
        fd = OpenMountOf(device, listed, failure);
        if (!failure)
            return failure;
        if (!fd)  // mounted nowhere this process can reach: nothing shows it written
            return Error("opening", path, listed ? opening : ENODEV);
    }
    if (syncfs(fd.Get()) != 0)
        return Error::FromErrno("writing", path);
    return {};
}

Status FlushNamesIn(const UniqueFd& folder, const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (fsync(folder.Get()) != 0 && errno != EBADF && errno != EINVAL)
        return Error::FromErrno("writing", folderPath);
    errno = 0;
    const UniqueFd last = NamedFileToFlush(folder, slash == std::string::npos ? path : path.substr(slash + 1));
    if (!last && IsWantOfDescriptors(errno))
        return Error::FromErrno("opening", path);  // says nothing of the file: not flushed
    if (!last)
        return FlushThroughANewFile(folder, folderPath);
    if (fsync(last.Get()) != 0)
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
