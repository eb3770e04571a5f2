#include "platform/core/RootFolder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/FolderMaker.h"
#include "platform/core/ErrorReasons.h"

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Cleared once the kernel has said it has no openat2 (before 5.6, or a filter that refuses it).
std::atomic<bool> g_openat2{true};

// `relative` below `root` in one call that refuses every link, and with `beneath` anything
// outside root. -1 with errno; ENOSYS when the kernel cannot.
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

int OpenBeneath(int root, const std::string& relative, uint64_t flags) {
    return OpenWithoutLinks(root, relative, flags, true);
}

// A folder of this user may lack its read bit (made 0300 by its owner): it is still walked, and
// only what needs a readable descriptor (a flush of its entries) is left out.
int OpenFolderAt(int parent, const char* name) {
    int fd = openat(parent, name, kFolderFlags);
    if (fd < 0 && errno == EACCES)
        fd = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

// `name` of `parent` (at the whole path `path`) opened as OpenFolderAt opens it, made first when
// missing and `create` (`made` then set): as `maker` says (MakeGivenFolderAt), else 0777 less the
// umask. When it is not open, errno is as the open left it, or `makeFailure` says why the make
// failed.
UniqueFd OpenOrMakeFolderAt(int parent, const std::string& name, const std::string& path, bool create,
                            const FolderMaker* maker, Error& makeFailure, bool& made) {
    UniqueFd folder(OpenFolderAt(parent, name.c_str()));
    if (!folder && errno == ENOENT && create) {
        if (maker) {
            Result<UniqueFd> given = MakeGivenFolderAt(parent, name, path, *maker);
            made = given.Ok();
            if (given)
                folder = std::move(*given);
            else if (given.GetError().SystemCode() != EEXIST)
                makeFailure = given.GetError();
        } else {
            made = mkdirat(parent, name.c_str(), 0777) == 0;
            if (!made && errno != EEXIST)
                makeFailure = Error::FromErrno("creating", path);
        }
        if (makeFailure.IsSet())
            return folder;
        if (!folder)
            folder.Reset(OpenFolderAt(parent, name.c_str()));
    }
    return folder;
}

// Why the part `name` of `parent` could not be opened as a folder, errno as the open left it.
Error NotAFolder(int parent, const std::string& name, const std::string& path, int code) {
    struct stat st {};
    if ((code == ELOOP || code == ENOTDIR) && fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return Error("opening", path, ELOOP, kLinkInPlaceOfFolder);
        if (!S_ISDIR(st.st_mode))
            return Error("opening", path, ENOTDIR, kExistsNotFolder);
        // a folder again by now: something else stood in its place at the open and was put back
        return Error("opening", path, ELOOP, kSwappedForFolder);
    }
    return Error("opening", path, code);
}

// The path made absolute and plain, without a '/' at its end (but for "/" itself).
std::string WholePath(const std::string& path) {
    std::string whole = AbsolutePath(path);
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    return whole;
}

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
        return Error("opening", path, ELOOP, kSwappedForFolder);
    if (!MayFollowLink(link.st_uid, led.st_uid))
        return Error("opening", path, ELOOP, kLinkNotFollowed);
    return target;
}

}  // namespace

bool IsLinkInPlaceOfFolder(const Error& error) {
    return error.SystemCode() == ELOOP && (error.Reason() == kLinkInPlaceOfFolder || error.Reason() == kSwappedForFolder);
}

Result<FileIdentity> IdentityOf(const UniqueFd& fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return Error::FromErrno("reading", path);
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Result<bool> PathNames(const std::string& path, const FileIdentity& identity) {
    const auto same = [&identity](const struct stat& st) {
        return static_cast<uint64_t>(st.st_dev) == identity.device && static_cast<uint64_t>(st.st_ino) == identity.inode;
    };
    const auto absent = [](int code) { return code == ENOENT || code == ENOTDIR || code == ELOOP; };
    struct stat named {};
    // Most paths hold no link at all: one look that refuses every link.
    const UniqueFd direct(OpenWithoutLinks(AT_FDCWD, path, O_PATH | O_NOFOLLOW | O_CLOEXEC, false));
    if (direct)
        return fstat(direct.Get(), &named) == 0 && same(named);
    if (errno != ELOOP && errno != ENOSYS && errno != ENAMETOOLONG)
        return absent(errno) ? Result<bool>(false) : Result<bool>(Error::FromErrno("opening", path));
    // A link on the way: followed only as Open follows it; none at the name itself. A path too long
    // to look up in one call is looked at so too, a part at a time.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const Result<RootFolder> folder = RootFolder::Open(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    if (!folder)
        return absent(folder.GetError().SystemCode()) ? Result<bool>(false) : Result<bool>(folder.GetError());
    if (fstatat(folder->Descriptor().Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return absent(errno) ? Result<bool>(false) : Result<bool>(Error::FromErrno("opening", path));
    return same(named);
}

Result<bool> PathReachesFolder(const std::string& folder, const FileIdentity& identity) {
    // the folder as its own "." entry: the last part looked at is then the folder reached
    return PathNames((folder.empty() ? std::string(".") : folder) + "/.", identity);
}

Result<RootFolder> RootFolder::Open(const std::string& path, bool create, const std::string& chosen,
                                     const FolderMaker* maker, std::vector<std::string>* made) {
    const std::string full = WholePath(path.empty() ? std::string(".") : path);
    // The parts that end at or before `ruleEnd` are under the link rule, those after it take no link.
    size_t ruleEnd = full.size();
    if (!chosen.empty()) {
        const std::string top = WholePath(chosen);
        if (top == "/")
            ruleEnd = 0;
        else if (full.size() > top.size() && full.starts_with(top) && full[top.size()] == '/')
            ruleEnd = top.size();
    }
    UniqueFd current(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current)
        return Error::FromErrno("opening", "/");
    size_t start = 1;
    while (start < full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr(start, end - start);
        const std::string reached = full.substr(0, end);
        start = end + 1;
        if (part.empty())
            continue;
        Error makeFailure;
        bool madeHere = false;
        UniqueFd next = OpenOrMakeFolderAt(current.Get(), part, reached, create, maker, makeFailure, madeHere);
        if (madeHere && made)
            made->push_back(reached);
        if (makeFailure.IsSet())
            return makeFailure;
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
    return RootFolder(std::move(current), path);
}

std::string RootFolder::PathOf(std::string_view relative) const {
    if (relative.empty())
        return m_path;
    std::string path = m_path;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += relative;
    return path;
}

Result<UniqueFd> RootFolder::OpenFolder(std::string_view relative, bool create, std::vector<std::string>* made,
                                        const FolderMaker* maker) const {
    if (!m_fd)
        return Error("opening", PathOf(relative), EBADF);
    if (relative.empty()) {
        UniqueFd again(fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!again)
            return Error::FromErrno("opening", m_path);
        return again;
    }
    const std::string text(relative);
    {
        UniqueFd fd(OpenBeneath(m_fd.Get(), text, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd)
            return fd;
        if (errno == EACCES)
            fd.Reset(OpenBeneath(m_fd.Get(), text, O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd)
            return fd;
        // Anything but a missing part, or a kernel without the call, is told by the walk below,
        // which names the part that failed (EAGAIN: the tree changed during the call).
    }
    // Part by part, each relative to the one above it.
    UniqueFd current(fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!current)
        return Error::FromErrno("opening", m_path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        const std::string path = PathOf(std::string_view(text).substr(0, end));
        if (part.empty() || part == "." || part == "..")
            return Error("opening", path, EINVAL, kNotPlainName);
        Error makeFailure;
        bool madeHere = false;
        UniqueFd next = OpenOrMakeFolderAt(current.Get(), part, path, create, maker, makeFailure, madeHere);
        if (madeHere && made)
            made->push_back(text.substr(0, end));
        if (makeFailure.IsSet())
            return makeFailure;
        if (!next)
            return NotAFolder(current.Get(), part, path, errno);
        current = std::move(next);
        start = end + 1;
    }
    return current;
}

Result<RootFolder::Parent> RootFolder::OpenParent(std::string_view relative, bool create) const {
    const size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Error("opening", PathOf(relative), EINVAL, kNotPlainName);
    Result<UniqueFd> folder = OpenFolder(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash),
                                         create);
    if (!folder)
        return folder.GetError();
    return Parent{std::move(*folder), std::string(name)};
}

}  // namespace platform
