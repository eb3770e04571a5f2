#include "platform/core/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/DirectoryReader.h"
#include "platform/core/UniqueFd.h"

namespace platform {

namespace {

PathInfo InfoOf(const struct stat& st) {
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
    info.device = st.st_dev;
    info.mtimeSeconds = st.st_mtim.tv_sec;
    return info;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// True when the entry is the root of another mount (a bind mount, a mounted medium): what lies
// there belongs to another file system and is not part of the folder's contents.
bool IsMountRoot(int folderFd, const std::string& name, dev_t folderDevice) {
    struct statx stx {};
    if (statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 &&
        (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat st {};
    return fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev != folderDevice;
}

// Deletes everything in an open folder, going on past failures; the first failure is kept.
class TreeRemover {
public:
    explicit TreeRemover(const RemoveTreeHook& hook) : m_hook(hook) {}

    void EmptyFolder(const UniqueFd& folder, const std::string& path) {
        struct stat self {};
        if (fstat(folder.Get(), &self) != 0)
            return Fail("deleting the contents of", path, errno);
        // Every name first: a folder changed while it is read may skip or repeat names.
        std::vector<DirectoryItem> items;
        DirectoryReader reader;
        if (!reader.Open(UniqueFd(fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)), path, DirectoryReader::Detail::KindOnly))
            return Fail(reader.GetError());
        for (DirectoryItem item; reader.Next(item);)
            items.push_back(std::move(item));
        if (reader.GetError().IsSet())
            Fail(reader.GetError());

        for (const DirectoryItem& item : items) {
            if (m_stopped)
                return;
            const std::string itemPath = Joined(path, item.name);
            if (m_hook && !m_hook(itemPath)) {
                m_stopped = true;
                return Fail("deleting", itemPath, ECANCELED);
            }
            if (item.kind != DirectoryItem::Kind::Directory || item.isLink) {
                if (unlinkat(folder.Get(), item.name.c_str(), 0) != 0)
                    Fail("deleting", itemPath, errno);
                continue;
            }
            if (IsMountRoot(folder.Get(), item.name, self.st_dev)) {
                Fail("deleting", itemPath, EBUSY, "another file system is mounted there");
                continue;
            }
            UniqueFd sub(openat(folder.Get(), item.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub) {
                Fail("opening", itemPath, errno);
                continue;
            }
            EmptyFolder(sub, itemPath);
            if (m_stopped)
                return;
            if (unlinkat(folder.Get(), item.name.c_str(), AT_REMOVEDIR) != 0)
                Fail("deleting", itemPath, errno);
        }
    }

    void Fail(const std::string& action, const std::string& path, int code, const std::string& reason = {}) {
        if (!m_first.IsSet())
            m_first = Error(action, path, code, reason);
    }
    void Fail(const Error& error) {
        if (!m_first.IsSet())
            m_first = error;
    }

    Status Result() const { return m_first; }
    bool Stopped() const { return m_stopped; }

private:
    const RemoveTreeHook& m_hook;
    Error m_first;
    bool m_stopped = false;
};

}  // namespace

Result<PathInfo> QueryPath(const std::string& path, Links links) {
    struct stat st {};
    const int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0)
        return Error::FromErrno("reading the details of", path);
    return InfoOf(st);
}

bool PathExists(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
        if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), mode) != 0) {
            const int error = errno;
            if (error != EEXIST || !IsFolder(level))
                return Error("creating", level, error == EEXIST ? ENOTDIR : error);
        }
        if (end == std::string::npos)
            return {};
    }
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
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return Error::FromErrno("opening", folder);
    TreeRemover remover(hook);
    remover.EmptyFolder(fd, folder);
    return remover.Result();
}

Status RemoveTree(const std::string& given, const RemoveTreeHook& hook) {
    std::string path = given;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Error::FromErrno("deleting", path);
    if (!S_ISDIR(st.st_mode)) {
        if (hook && !hook(path))
            return Error("deleting", path, ECANCELED);
        return RemoveFile(path);
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return Error::FromErrno("opening", path);
    TreeRemover remover(hook);
    remover.EmptyFolder(fd, path);
    if (remover.Stopped())
        return remover.Result();
    if (hook && !hook(path))
        return Error("deleting", path, ECANCELED);
    const Status removed = RemoveFolder(path);
    const Status contents = remover.Result();
    return contents.Ok() ? removed : contents;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

}  // namespace platform
