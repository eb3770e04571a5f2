#include "platform/core/FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/FolderWalk.h"
#include "platform/core/OpenFileLimit.h"

namespace platform {

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Result<FileIdentity> IdentityOf(const UniqueFd& fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return Error::FromErrno("reading", path);
    return IdentityOf(st);
}

FileIdentity IdentityOrNone(const UniqueFd& fd) {
    struct stat st {};
    return fstat(fd.Get(), &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

Result<bool> PathNames(const std::string& path, const FileIdentity& identity) {
    const auto absent = [](int code) { return code == ENOENT || code == ENOTDIR || code == ELOOP; };
    struct stat named {};
    // Most paths hold no link at all: one look that refuses every link.
    const UniqueFd direct(OpenWithoutLinks(AT_FDCWD, path, O_PATH | O_NOFOLLOW | O_CLOEXEC, false));
    if (direct)
        return fstat(direct.Get(), &named) == 0 && IdentityOf(named) == identity;
    if (errno != ELOOP && errno != ENOSYS && errno != ENAMETOOLONG)
        return absent(errno) ? Result<bool>(false) : Result<bool>(Error::FromErrno("opening", path));
    // A link on the way: followed only as RootFolder::Open follows it; none at the name itself. A
    // path too long to look up in one call is looked at so too, a part at a time. A '/' at its end
    // names the same file ("a/held/" is "a/held").
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return path.empty() ? Result<bool>(false) : PathNames("/.", identity);
    if (end + 1 < path.size())
        return PathNames(path.substr(0, end + 1), identity);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string above = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string whole = WholeFolderPath(above);
    const Result<UniqueFd> folder = WalkToFolder(whole, whole.size());
    if (!folder)
        return absent(folder.GetError().SystemCode()) ? Result<bool>(false) : Result<bool>(folder.GetError());
    if (fstatat(folder->Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return absent(errno) ? Result<bool>(false) : Result<bool>(Error::FromErrno("opening", path));
    return IdentityOf(named) == identity;
}

Result<bool> PathReachesFolder(const std::string& folder, const FileIdentity& identity) {
    // the folder as its own "." entry: the last part looked at is then the folder reached
    return PathNames((folder.empty() ? std::string(".") : folder) + "/.", identity);
}

Result<bool> PathHoldsFolder(const std::string& path, const UniqueFd& folder, bool linkAtName) {
    return PathHoldsFolder(path, IdentityOrNone(folder), linkAtName);
}

Result<bool> PathHoldsFolder(const std::string& path, const FileIdentity& folder, bool linkAtName) {
    if (!folder.IsKnown())
        return false;
    const Result<bool> held = linkAtName ? PathReachesFolder(path, folder) : PathNames(path, folder);
    if (!held && IsWantOfDescriptors(held.GetError().SystemCode()))
        return held.GetError();
    return held && *held;
}

}  // namespace platform
