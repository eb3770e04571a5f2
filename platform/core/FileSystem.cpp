/*
 * Answers questions about paths and changes the file tree by thin calls to the system, turning
 * errno into an Error with the action and the path. The private folder functions build on each
 * other: the path is split, the parent opened, and the folder then made, opened and checked
 * relative to that descriptor. The tree deletes share EmptyFolder, which drives a FolderEraser;
 * the eraser gathers failures while the walk goes on, and the callers read them from it at the
 * end.
 */
#include "platform/core/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/core/DirectoryReader.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FolderEraser.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/ErrorReasons.h"

namespace platform {

namespace {

PathInfo InfoOf(const struct stat& st) {
    // What is no file, folder or link keeps the default kind, Other.
    PathInfo info;
    if (S_ISREG(st.st_mode))
        info.kind = PathInfo::Kind::File;
    else if (S_ISDIR(st.st_mode))
        info.kind = PathInfo::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        info.kind = PathInfo::Kind::Link;
    info.size = static_cast<uint64_t>(st.st_size);
    info.mode = st.st_mode;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.device = st.st_dev;
    info.mtimeSeconds = st.st_mtim.tv_sec;
    return info;
}

// Runs the eraser's steps over everything below its root, deepest folders first; `hook` is told
// the full path of each entry. False when the hook stopped it (`stoppedAt` names where).
bool EmptyFolder(FolderEraser& eraser, const RemoveTreeHook& hook, std::string& stoppedAt) {
    // Without a hook everything goes ahead. stoppedAt is set only when the hook refuses, so it
    // holds the entry that ended the walk.
    const FolderEraser::KeepGoing keepGoing = [&](const std::string& entry) {
        if (!hook || hook(eraser.PathOf(entry)))
            return true;
        stoppedAt = eraser.PathOf(entry);
        return false;
    };
    std::vector<std::string> folders;
    if (!eraser.ListFolders(folders, keepGoing))
        return false;
    // Walked from the back, so that a sub-folder is emptied and removed before the folder that
    // holds it.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (!eraser.DeleteFiles(*folder, keepGoing))
            return false;
        // The empty name stands for the root: its files are deleted, but the folder itself is left
        // to the caller, which may want to keep it.
        if (!folder->empty() && !keepGoing(*folder))
            return false;
        // A failure here does not end the walk; callers find it in the eraser's GetError.
        if (!folder->empty())
            eraser.RemoveFolder(*folder);
    }
    return true;
}

}  // namespace

Result<PathInfo> QueryPath(const std::string& path, Links links) {
    struct stat st {};
    const int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0)
        return Error::FromErrno("reading the details of", path);
    return InfoOf(st);
}

Result<PathInfo> QueryPathIn(const UniqueFd& folder, const std::string& name, const std::string& path) {
    struct stat st {};
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromErrno("reading the details of", path);
    return InfoOf(st);
}

Result<PathInfo> QueryDescriptor(const UniqueFd& fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return Error::FromErrno("reading the details of", path);
    return InfoOf(st);
}

Status SetDescriptorMode(const UniqueFd& fd, FileMode mode, const std::string& path) {
    // The mask drops the file type, so a mode taken from PathInfo can be passed as it is: 0100644
    // becomes 0644.
    if (::fchmod(fd.Get(), mode & 07777) != 0)
        return Error::FromErrno("changing the permissions of", path);
    return {};
}

Status SetDescriptorOwner(const UniqueFd& fd, uint32_t owner, uint32_t group, const std::string& path) {
    if (::fchown(fd.Get(), owner, group) != 0)
        return Error::FromErrno("changing the owner of", path);
    return {};
}

bool MayGiveFilesAway() { return ::geteuid() == 0; }

Status GiveMadeFolder(const UniqueFd& fd, const FolderMaking& making, const std::string& path) {
    // the owner first: a change of owner may take the set-group bit away
    const Status owner = making.owned ? SetDescriptorOwner(fd, making.owner, making.group, path) : Status();
    (void)SetDescriptorMode(fd, making.mode, path);
    return owner;
}

bool MadeFilesTakeTheirMode(const UniqueFd& fd) {
    // With a size of 0 the call reports just the length of the default ACL, so any result from 0
    // up means that the folder has one.
    if (::fgetxattr(fd.Get(), "system.posix_acl_default", nullptr, 0) >= 0)
        return false;
    // no such entry, or a file system without ACLs
    return errno == ENODATA || errno == EOPNOTSUPP;
}

bool PathExists(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status CheckWritableFolder(const std::string& path) {
    // IsFolder is false for a missing path too, so that case is also reported as ENOTDIR.
    if (!IsFolder(path))
        return Error("writing in", path, ENOTDIR);
    // Changing entries takes both rights on a folder: write for the list of names and search to
    // reach them.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return Error::FromErrno("writing in", path);
    return {};
}

bool CanListFolder(const std::string& path) {
    DirectoryReader reader;
    return reader.Open(path, DirectoryReader::Detail::KindOnly);
}

Status MakeFolder(const std::string& path, FileMode mode) {
    if (::mkdir(path.c_str(), mode) != 0)
        return Error::FromErrno("creating", path);
    return {};
}

Status MakeFolders(const std::string& path, FileMode mode) {
    // Every level from the top: existing ones are passed, missing ones made.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        // Levels that end in "/" come from the root, a doubled slash or a trailing one, and name
        // nothing new. In "a//b/" just "a" and "a//b" are made.
        if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), mode) != 0) {
            const int error = errno;
            // EEXIST is success when a folder stands there, also one that another process made a
            // moment ago. Anything else at the name is reported as ENOTDIR, which says more than
            // EEXIST would.
            if (error != EEXIST || !IsFolder(level))
                return Error("creating", level, error == EEXIST ? ENOTDIR : error);
        }
        if (end == std::string::npos)
            return {};
    }
}

namespace {

// The parent and the last name of a private folder's path; an empty name when it has none.
std::pair<std::string, std::string> SplitPrivatePath(const std::string& path) {
    std::string whole = path;
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    // "/a/b/" gives "/a" and "b", "b" gives "." and "b", and "/b" gives "/" and "b". For "/" the
    // name comes out empty.
    const size_t slash = whole.rfind('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    // These name a folder through its place and not by a name of its own, so they count as no name
    // and the callers refuse them.
    if (name == "." || name == "..")
        name.clear();
    return {std::move(parent), std::move(name)};
}

// Opens `name` in the folder open on `above` as a folder, never through a link at the name, and
// checks that it is this user's own.
Result<UniqueFd> OpenOwnFolderAt(const UniqueFd& above, const std::string& name, const std::string& path) {
    UniqueFd folder(::openat(above.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // Kept because the query below may change errno.
        const int code = errno;
        struct stat st {};
        // The error code alone does not tell a link from a plain file, so the entry itself is
        // looked at to choose the reason.
        if ((code == ELOOP || code == ENOTDIR) && ::fstatat(above.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return S_ISLNK(st.st_mode)
                       ? Error("making the private folder", path, ELOOP, ErrorReason::LinkAtPrivateFolder)
                       : Error("making the private folder", path, ENOTDIR, ErrorReason::ExistsNotFolder);
        return Error("opening", path, code);
    }
    struct stat st {};
    // Owner and type are settled on the open descriptor, the one handed back, so swapping the name
    // afterwards does not change what was checked.
    if (::fstat(folder.Get(), &st) != 0)
        return Error::FromErrno("reading the details of", path);
    if (st.st_uid != ::geteuid())
        return Error("making the private folder", path, EPERM, ErrorReason::PrivateFolderOfOtherUser);
    return folder;
}

}  // namespace

Result<UniqueFd> OpenPrivateFolder(const std::string& path) {
    const auto [parent, name] = SplitPrivatePath(path);
    if (name.empty())
        return Error("making the private folder", path, EINVAL, ErrorReason::NotPlainName);
    // Just the levels above are made here, through links if need be; the last one is left to
    // OpenPrivateFolderIn.
    if (Status made = MakeFolders(parent, 0700); !made)
        return made.GetError();
    // The folder itself is made, opened and tightened by descriptors, never through a link: one
    // put at its name (by whoever may write in the folder above) would have the program make the
    // link's target private and write its own files there.
    const UniqueFd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above)
        return Error::FromErrno("opening", parent);
    return OpenPrivateFolderIn(above, name, path);
}

Result<UniqueFd> OpenPrivateFolderIn(const UniqueFd& above, const std::string& name, const std::string& path) {
    // A name with "/" could lead out of `above`, and an absolute one would ignore it altogether.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Error("making the private folder", path, EINVAL, ErrorReason::NotPlainName);
    // An existing entry is no failure yet: OpenOwnFolderAt decides whether it is a folder this
    // user owns.
    if (::mkdirat(above.Get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        return Error::FromErrno("creating", path);
    Result<UniqueFd> folder = OpenOwnFolderAt(above, name, path);
    if (!folder)
        return folder;
    struct stat st {};
    if (::fstat(folder->Get(), &st) != 0)
        return Error::FromErrno("changing the permissions of", path);
    // Done after the owner check, so another user's folder is refused before its mode is touched.
    // 0755 & 077 is 055, so it is tightened; 0700 & 077 is 0, so it is left alone.
    if ((st.st_mode & 077) != 0)
        if (Status tightened = SetDescriptorMode(*folder, 0700, path); !tightened)
            return tightened.GetError();
    return folder;
}

Status MakePrivateFolder(const std::string& path) {
    // The descriptor is closed on return; a caller that goes on to work inside the folder should
    // take OpenPrivateFolder instead.
    Result<UniqueFd> folder = OpenPrivateFolder(path);
    return folder ? Status() : Status(folder.GetError());
}

// Follows the same steps as OpenPrivateFolder without the making. Where that one tightens the
// mode, this one reports it: 0750 & 077 is 050, a failure.
Status CheckPrivateFolder(const std::string& path) {
    const auto [parent, name] = SplitPrivatePath(path);
    if (name.empty())
        return Error("making the private folder", path, EINVAL, ErrorReason::NotPlainName);
    const UniqueFd above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above)
        return Error::FromErrno("opening", parent);
    Result<UniqueFd> folder = OpenOwnFolderAt(above, name, path);
    if (!folder)
        return folder.GetError();
    struct stat st {};
    if (::fstat(folder->Get(), &st) != 0)
        return Error::FromErrno("reading the details of", path);
    if ((st.st_mode & 077) != 0)
        return Error("checking the private folder", path, ErrorReason::OthersHaveAccess);
    return {};
}

bool IsUnsafePrivateFolder(const Error& error) {
    // Decided by the reason and not by the errno value, which ordinary failures can share.
    const ErrorReason code = error.ReasonCode();
    return code == ErrorReason::LinkAtPrivateFolder || code == ErrorReason::PrivateFolderOfOtherUser ||
           code == ErrorReason::HeldFolderMoved;
}

Result<std::string> MakeUniqueFolder(const std::string& parent, const std::string& prefix) {
    std::string path = parent;
    if (!path.empty() && path.back() != '/')
        path += '/';
    // mkdtemp writes its choice over the six X characters in place, so the string must be writable
    // and holds the final path afterwards. An empty parent gives a path relative to the working
    // folder.
    path += prefix + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr)
        return Error::FromErrno("making a folder in", parent);
    return path;
}

Status SetMode(const std::string& path, FileMode mode) {
    if (::chmod(path.c_str(), mode) != 0)
        return Error::FromErrno("changing the permissions of", path);
    return {};
}

Status RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return Error::FromErrno("deleting", path);
    return {};
}

Status RemoveFolder(const std::string& path) {
    if (::rmdir(path.c_str()) != 0)
        return Error::FromErrno("deleting", path);
    return {};
}

Status RemoveTreeContents(const std::string& folder, const RemoveTreeHook& hook) {
    FolderEraser eraser;
    // The root may be a link here, because the folder it leads to is emptied and not removed.
    if (Status opened = eraser.Open(folder, FolderEraser::RootLink::Follow); !opened)
        return opened;
    std::string stoppedAt;
    if (!EmptyFolder(eraser, hook, stoppedAt))
        return Error("deleting", stoppedAt, ECANCELED);
    // No error set in the eraser means that everything went.
    return eraser.GetError();
}

Status RemoveTree(const std::string& given, const RemoveTreeHook& hook) {
    std::string path = given;
    // With a trailing "/" lstat would look through a link at the folder behind it. Without it the
    // link itself is seen, and removed as a link.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Error::FromErrno("deleting", path);
    if (!S_ISDIR(st.st_mode)) {
        // A single file gets one call of the hook, as there is no listing pass before it.
        if (hook && !hook(path))
            return Error("deleting", path, ECANCELED);
        return RemoveFile(path);
    }
    FolderEraser eraser;
    if (Status opened = eraser.Open(path); !opened)
        return opened;
    std::string stoppedAt;
    if (!EmptyFolder(eraser, hook, stoppedAt))
        return Error("deleting", stoppedAt, ECANCELED);
    // EmptyFolder does not ask about the root being deleted, so the hook is asked here, last of
    // all.
    if (hook && !hook(path))
        return Error("deleting", path, ECANCELED);
    const Status removed = RemoveFolder(path);
    // The eraser's failure comes first because it is the cause: an entry that could not be deleted
    // makes the rmdir fail too, merely for a folder that is not empty.
    return eraser.GetError().IsSet() ? Status(eraser.GetError()) : removed;
}

Status RemoveTreeIn(const UniqueFd& folder, const std::string& name, const std::string& path) {
    struct stat st {};
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromErrno("deleting", path);
    // unlinkat with no flags removes files and links; a folder needs AT_REMOVEDIR, used below once
    // it is empty.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder.Get(), name.c_str(), 0) == 0 ? Status() : Error::FromErrno("deleting", path);
    FolderEraser eraser;
    if (Status opened = eraser.OpenIn(folder, name, path); !opened)
        return opened;
    std::string stoppedAt;
    (void)EmptyFolder(eraser, {}, stoppedAt);  // without a hook nothing stops it
    // Tried even after failures inside, whose error then takes precedence over this one.
    const Status removed =
        ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) == 0 ? Status() : Error::FromErrno("deleting", path);
    return eraser.GetError().IsSet() ? Status(eraser.GetError()) : removed;
}

bool MayFollowLink(uint32_t linkOwner, uint32_t targetOwner) {
    // For a run as user 0, a link of user 1000 to a file of user 0 is refused, while one to a file
    // of user 1000 is followed.
    return linkOwner == ::geteuid() || linkOwner == targetOwner;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // Both paths must answer before they are compared, so two missing paths are not the same file.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && IdentityOf(first) == IdentityOf(second);
}

Result<std::string> RealPath(const std::string& path) {
    // Given no buffer, realpath allocates one of the needed size; it belongs to this function and
    // is freed once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return Error::FromErrno("resolving", path);
    std::string real(resolved);
    ::free(resolved);
    return real;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // Since links are not looked at, "/a/link/../b" becomes "/a/b" wherever the link leads. If the
    // working folder cannot be read, the path comes back unchanged.
    return ec ? path : full.lexically_normal().string();
}

}  // namespace platform
