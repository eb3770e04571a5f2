#include "platform/core/FolderWalk.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/ErrorReasons.h"
#include "platform/core/FileSystem.h"

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Cleared once the kernel has said it has no openat2 (before 5.6, or a filter that refuses it).
std::atomic<bool> g_openat2{true};

// The folder a link at `name` of `parent` leads to, when the link rule allows it to be followed:
// the owners are compared on what was opened, and the link must still be the one looked at, so a
// link swapped in meanwhile is not judged by another's owner. Anything but a link there is told as
// NotAFolder tells it.
Result<UniqueFd> FollowAllowedLink(int parent, const std::string& name, const std::string& path) {
    struct stat link {};
    if (fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromErrno("opening", path);
    if (!S_ISLNK(link.st_mode))
        return NotAFolder(parent, name, path, ENOTDIR);
    UniqueFd target(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target && errno == EACCES)
        target.Reset(openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!target)
        return Error::FromErrno("opening", path);
    struct stat led {};
    struct stat again {};
    if (fstat(target.Get(), &led) != 0)
        return Error::FromErrno("opening", path);
    if (fstatat(parent, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_dev != link.st_dev ||
        again.st_ino != link.st_ino)
        return Error("opening", path, ELOOP, ErrorReason::SwappedForFolder);
    if (!MayFollowLink(link.st_uid, led.st_uid))
        return Error("opening", path, ELOOP, ErrorReason::LinkNotFollowed);
    return target;
}

}  // namespace

bool IsLinkInPlaceOfFolder(const Error& error) {
    const ErrorReason code = error.ReasonCode();
    return error.SystemCode() == ELOOP &&
           (code == ErrorReason::LinkInPlaceOfFolder || code == ErrorReason::SwappedForFolder);
}

int OpenWithoutLinks(int root, const std::string& relative, uint64_t flags, bool beneath) {
    if (!g_openat2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = flags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
    const int fd = static_cast<int>(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == E2BIG)) {
        g_openat2.store(false, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return fd;
}

int OpenFolderAt(int parent, const char* name) {
    int fd = openat(parent, name, kFolderFlags);
    if (fd < 0 && errno == EACCES)
        fd = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

Error NotAFolder(int parent, const std::string& name, const std::string& path, int code) {
    struct stat st {};
    if ((code == ELOOP || code == ENOTDIR) && fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return Error("opening", path, ELOOP, ErrorReason::LinkInPlaceOfFolder);
        if (!S_ISDIR(st.st_mode))
            return Error("opening", path, ENOTDIR, ErrorReason::ExistsNotFolder);
        // a folder again by now: something else stood in its place at the open and was put back
        return Error("opening", path, ELOOP, ErrorReason::SwappedForFolder);
    }
    return Error("opening", path, code);
}

std::string WholeFolderPath(const std::string& path) {
    std::error_code failed;
    const std::string text = std::filesystem::absolute(path, failed).string();
    if (failed)
        return path;  // no working folder to start from: nothing the walk can reach
    std::string whole;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('/', start), text.size());
        const std::string_view part = std::string_view(text).substr(start, end - start);
        if (!part.empty() && part != ".")
            whole.append("/").append(part);
        start = end + 1;
    }
    return whole.empty() ? "/" : whole;
}

Result<UniqueFd> WalkToFolder(const std::string& whole, size_t ruleEnd, const OpenFolderPart& open) {
    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current)
        return Error::FromErrno("opening", "/");
    size_t start = 1;
    while (start < whole.size()) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        const std::string reached = whole.substr(0, end);
        start = end + 1;
        if (part.empty())
            continue;
        Error failure;
        UniqueFd next = open ? open(current.Get(), part, reached, failure)
                             : UniqueFd(OpenFolderAt(current.Get(), part.c_str()));
        if (failure.IsSet())
            return failure;
        if (!next && (errno == ELOOP || errno == ENOTDIR) && end <= ruleEnd) {
            Result<UniqueFd> followed = FollowAllowedLink(current.Get(), part, reached);
            if (!followed)
                return followed.GetError();
            next = std::move(*followed);
        }
        if (!next)
            return NotAFolder(current.Get(), part, reached, errno);
        current = std::move(next);
    }
    return current;
}

}  // namespace platform
