#include "platform/core/ExclusiveOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/FileSystem.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/ErrorReasons.h"

namespace platform {

namespace {

// O_NONBLOCK: a FIFO put in the file's place must not stall the test. A link is followed only as
// MayFollowLink allows; the owners are compared after the open, on what was opened, so a link
// swapped in meanwhile is judged by its target as opened.
// `throughLink` tells whether the file opened was reached through a link at the name.
Status OpenForTest(int folder, const char* name, const std::string& path, UniqueFd& fd, bool& throughLink) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    throughLink = false;
    fd = UniqueFd(::openat(folder, name, kFlags | O_NOFOLLOW));
    if (fd)
        return {};
    if (errno != ELOOP)
        return Error::FromErrno("opening", path);
    struct stat link {};
    if (::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromErrno("opening", path);
    fd = UniqueFd(::openat(folder, name, kFlags));
    if (!fd)
        return Error::FromErrno("opening", path);
    struct stat target {};
    if (::fstat(fd.Get(), &target) != 0) {
        const Error failed = Error::FromErrno("opening", path);
        fd.Reset();
        return failed;
    }
    if (!S_ISLNK(link.st_mode) || !MayFollowLink(link.st_uid, target.st_uid)) {
        fd.Reset();
        return Error("opening", path, ErrorReason::LinkNotFollowed);
    }
    throughLink = true;
    return {};
}

Status TestNoWriteLock(const UniqueFd& fd, const std::string& path) {
    // A read lock over the whole file conflicts with any write lock held by another open file
    // (open-file-description locks and classic process locks alike).
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (::fcntl(fd.Get(), F_OFD_GETLK, &probe) != 0)
        return Error::FromErrno("opening", path);
    if (probe.l_type != F_UNLCK)
        return Error("opening", path, kHeldByAnother, ErrorReason::HeldByAnotherProgram);
    return {};
}

}  // namespace

Status TestExclusiveOpen(const std::string& path) {
    UniqueFd fd;
    bool throughLink = false;
    if (Status opened = OpenForTest(AT_FDCWD, path.c_str(), path, fd, throughLink); !opened)
        return opened;
    return TestNoWriteLock(fd, path);
}

namespace {

// `name` of `folder` (or a path, with AT_FDCWD) opened for its test, and tested.
Status OpenExclusiveReadAt(int folder, const char* name, const std::string& path, ExclusiveReadFile& file,
                           ExclusiveReadStep* failed) {
    *failed = ExclusiveReadStep::Open;
    file.headSize = 0;
    if (Status opened = OpenForTest(folder, name, path, file.fd, file.throughLink); !opened)
        return opened;
    return RetestExclusiveRead(path, file, failed);
}

}  // namespace

Status OpenExclusiveRead(const std::string& path, ExclusiveReadFile& file, ExclusiveReadStep* failed) {
    return OpenExclusiveReadAt(AT_FDCWD, path.c_str(), path, file, failed);
}

Status OpenExclusiveRead(const FileInFolder& at, const std::string& path, ExclusiveReadFile& file,
                         ExclusiveReadStep* failed) {
    if (!at.folder)
        return OpenExclusiveRead(path, file, failed);
    if (!at.folder->fd) {
        *failed = ExclusiveReadStep::Open;
        file.headSize = 0;
        file.fd.Reset();
        const Error& why = at.folder->failure;
        return why.Retold(why.Action().empty() ? std::string("opening") : why.Action(), path, why.SystemCode());
    }
    return OpenExclusiveReadAt(at.folder->fd.Get(), at.name.c_str(), path, file, failed);
}

Status RetestExclusiveRead(const std::string& path, ExclusiveReadFile& file, ExclusiveReadStep* failed) {
    *failed = ExclusiveReadStep::Open;
    file.headSize = 0;
    Status passed = TestNoWriteLock(file.fd, path);
    struct stat info {};
    if (passed && ::fstat(file.fd.Get(), &info) != 0)
        passed = Error::FromErrno("reading", path);
    if (passed && !S_ISREG(info.st_mode))
        passed = Error("reading", path, ErrorReason::NotRegularFile);
    if (passed) {
        *failed = ExclusiveReadStep::Read;
        ssize_t n = 0;
        while ((n = ::pread(file.fd.Get(), file.headBytes.data(), file.headBytes.size(), 0)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            passed = Error::FromErrno("reading", path);
        else
            file.headSize = static_cast<size_t>(n);
    }
    if (!passed) {
        file.fd.Reset();
        return passed;
    }
    file.mode = static_cast<uint32_t>(info.st_mode);
    file.size = static_cast<uint64_t>(info.st_size);
    file.modificationTime = info.st_mtime;
    file.uid = static_cast<uint32_t>(info.st_uid);
    file.gid = static_cast<uint32_t>(info.st_gid);
    file.identity = IdentityOf(info);
    file.version = FileVersion::Of(info);
    return {};
}

}  // namespace platform
