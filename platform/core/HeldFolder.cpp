/*
 * Holds a folder by an open descriptor and makes each change of an entry with a call relative to
 * it, so that moving the folder or putting another at its path does not redirect the work. The
 * path text is kept beside it for error messages and for StandsAtPath, which compares what the
 * path reaches now with the identity of what is held. The private opens are left to the RootFolder
 * helpers. Methods that change entries check that the folder is open and the name plain before any
 * system call, and hand failures back as a Status.
 */
#include "platform/core/HeldFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ErrorReasons.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Flush.h"
#include "platform/core/RootFolder.h"

namespace platform {

std::function<void(const std::string& path)> HeldFolder::LookedHook;

namespace {

// Keeps an entry call inside the held folder: with a '/' or ".." in the name, the kernel would
// resolve it to somewhere else.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A rename that will not replace, where the file system cannot promise it in one call (FUSE, NFS):
// the name looked at just before a plain rename.
int RenameWithoutReplacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // An errno such as EEXIST is the real answer and goes back as it is; only a refusal of the
    // flag itself leads to the look and plain rename below.
    if (!NoReplaceUnsupported(errno))
        return errno;
    struct stat st {};
    // Not following links makes a link that leads nowhere count as an occupied name.
    if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    // Only ENOENT shows that the name is free. After any other failure it may be taken, so nothing
    // is renamed.
    if (errno != ENOENT)
        return errno;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

HeldFolder::HeldFolder(UniqueFd fd, std::string path)
    : m_fd(std::make_shared<const UniqueFd>(std::move(fd))), m_path(std::move(path)) {
    // "/a//" becomes "/a", while "/" keeps its one character.
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
}

Result<HeldFolder> HeldFolder::Open(const std::string& path) {
    UniqueFd folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return Error::FromErrno("opening", path);
    return HeldFolder(std::move(folder), path);
}

Result<HeldFolder> HeldFolder::OpenPrivate(const std::string& path) {
    Result<UniqueFd> folder = OpenPrivateFolder(path);
    if (!folder)
        return folder.GetError();
    return HeldFolder(std::move(*folder), path);
}

Result<HeldFolder> HeldFolder::OpenPrivateIn(const std::string& name) const { return OpenBelow(name, true); }

Result<HeldFolder> HeldFolder::OpenIn(const std::string& name) const { return OpenBelow(name, false); }

Result<HeldFolder> HeldFolder::OpenBelow(const std::string& name, bool privateFolder) const {
    const std::string path = PathOf(name);
    if (!IsOpen())
        return Error("opening", path, EBADF);
    if (privateFolder) {
        Result<UniqueFd> folder = OpenPrivateFolderIn(*m_fd, name, path);
        if (!folder)
            return folder.GetError();
        return HeldFolder(std::move(*folder), path);
    }
    // O_NOFOLLOW guards only the last part of a path: in "a/b" a link at "a" would still be
    // followed, so a name with '/' is refused first.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Error("opening", path, EINVAL, ErrorReason::NotPlainName);
    UniqueFd folder(::openat(m_fd->Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return Error::FromErrno("opening", path);
    return HeldFolder(std::move(folder), path);
}

// False also when the folder is not open or the look fails for another reason, so it does not
// prove that the name is free.
bool HeldFolder::Has(const std::string& name) const {
    struct stat info {};
    return IsOpen() && ::fstatat(m_fd->Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string HeldFolder::PathOf(std::string_view name) const {
    std::string path = m_path;
    // "/a" and "x" give "/a/x"; "/" and "x" give "/x", without a doubled slash.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

Result<bool> HeldFolder::StandsAtPath() const {
    if (!IsOpen())
        return Error("opening", m_path, EBADF);
    const Result<FileIdentity> identity = IdentityOf(*m_fd, m_path);
    if (!identity)
        return identity.GetError();
    return PathReachesFolder(m_path, *identity);
}

Status HeldFolder::CheckStandsAtPath() const {
    const Result<bool> stands = StandsAtPath();
    // Only a look that succeeded and found another folder, or none, refuses; a failed look goes on
    // to the hook and success.
    if (stands && !*stands)
        return Error("checking the folder", m_path, ENOENT, ErrorReason::HeldFolderMoved);
    if (LookedHook)
        LookedHook(m_path);
    return {};
}

Status HeldFolder::MakeFolder(const std::string& name, FileMode mode) const {
    // IsOpen comes first, here and in the methods below: an open folder with a bad name gives
    // EINVAL, a folder not open EBADF.
    if (!IsOpen() || !IsPlainName(name))
        return Error("creating", PathOf(name), IsOpen() ? EINVAL : EBADF);
    if (::mkdirat(m_fd->Get(), name.c_str(), mode) != 0)
        return Error::FromErrno("creating", PathOf(name));
    return {};
}

Status HeldFolder::Rename(const std::string& from, const std::string& to, Replace replace) const {
    const std::string action = "renaming " + PathOf(from) + " to";
    if (!IsOpen() || !IsPlainName(from) || !IsPlainName(to))
        return Error(action, PathOf(to), IsOpen() ? EINVAL : EBADF);
    // Both branches reduce to 0 or an errno, saved before building the message can change it.
    const int error = replace == Replace::Yes
                          ? (::renameat(m_fd->Get(), from.c_str(), m_fd->Get(), to.c_str()) == 0 ? 0 : errno)
                          : RenameWithoutReplacing(m_fd->Get(), from, to);
    if (error != 0)
        return Error(action, PathOf(to), error);
    return {};
}

Status HeldFolder::Remove(const std::string& name) const {
    if (!IsOpen() || !IsPlainName(name))
        return Error("deleting", PathOf(name), IsOpen() ? EINVAL : EBADF);
    if (::unlinkat(m_fd->Get(), name.c_str(), 0) != 0)
        return Error::FromErrno("deleting", PathOf(name));
    return {};
}

Status HeldFolder::RemoveFolder(const std::string& name) const {
    if (!IsOpen() || !IsPlainName(name))
        return Error("removing the folder", PathOf(name), IsOpen() ? EINVAL : EBADF);
    if (::unlinkat(m_fd->Get(), name.c_str(), AT_REMOVEDIR) != 0)
        return Error::FromErrno("removing the folder", PathOf(name));
    return {};
}

Status HeldFolder::RemoveTree(const std::string& name) const {
    if (!IsOpen() || !IsPlainName(name))
        return Error("deleting", PathOf(name), IsOpen() ? EINVAL : EBADF);
    return RemoveTreeIn(*m_fd, name, PathOf(name));
}

Status HeldFolder::Sync() const {
    if (!IsOpen())
        return Error("syncing", m_path, EBADF);
    // Success needs both steps: a failed fsync returns before the second flush is tried.
    if (::fsync(m_fd->Get()) != 0)
        return Error::FromErrno("syncing", m_path);
    return FlushNamesThroughAFile(*m_fd, m_path);
}

}  // namespace platform
