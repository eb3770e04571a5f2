#include "platform/core/FolderEraser.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/core/DirectoryReader.h"
#include "platform/core/ErrorReasons.h"

namespace platform {

namespace {

// True when the entry is the root of another mount (a mounted medium, or a bind mount of the same
// file system, which only the mount-root attribute tells apart).
bool IsMountRoot(int parentFd, const char* name, dev_t parentDevice, dev_t entryDevice) {
    struct statx stx {};
    if (statx(parentFd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 &&
        (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return entryDevice != parentDevice;
}

// Opens a sub-folder of an open folder without following a link and without leaving the parent's
// file system; no descriptor (errno set) otherwise.
UniqueFd OpenSubFolder(int parentFd, const std::string& name, dev_t device) {
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return UniqueFd();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return UniqueFd();
    }
    if (IsMountRoot(parentFd, name.c_str(), device, st.st_dev)) {
        errno = EXDEV;
        return UniqueFd();
    }
    UniqueFd fd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (fd && (fstat(fd.Get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != device)) {
        errno = EXDEV;  // swapped for something else between the test and the open
        return UniqueFd();
    }
    return fd;
}

// Splits "a/b/c/" into its parent "a/b/" and its name "c".
void Split(const std::string& folder, std::string& parent, std::string& name) {
    std::string trimmed = folder;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
    name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

void FolderEraser::Fail(Error error) {
    if (!m_error.IsSet())
        m_error = std::move(error);
}

std::string FolderEraser::PathOf(const std::string& relative) const {
    std::string path = m_rootPath;
    if (!relative.empty())
        path += (!path.empty() && path.back() == '/' ? "" : "/") + relative;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

Status FolderEraser::Open(const std::string& root, RootLink link) {
    const int noFollow = link == RootLink::Refuse ? O_NOFOLLOW : 0;
    return OpenRoot(AT_FDCWD, root, root, noFollow);
}

Status FolderEraser::OpenIn(const UniqueFd& parent, const std::string& name, const std::string& path) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Error("opening", path, EINVAL);
    return OpenRoot(parent.Get(), name, path, O_NOFOLLOW);
}

Status FolderEraser::OpenRoot(int parent, const std::string& name, const std::string& root, int noFollow) {
    m_error = {};
    m_rootPath = root;
    m_root.Reset(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC));
    if (!m_root) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Error("opening", root, ErrorReason::LinkNeverFollowed);
        }
        return Error::FromErrno("opening", root);
    }
    struct stat st {};
    if (fstat(m_root.Get(), &st) != 0)
        return Error::FromErrno("opening", root);
    m_device = st.st_dev;
    return {};
}

Status FolderEraser::Open(const std::string& root, unsigned deviceMajor, unsigned deviceMinor) {
    Status opened = Open(root);
    if (!opened)
        return opened;
    if (major(m_device) != deviceMajor || minor(m_device) != deviceMinor) {
        m_root.Reset();
        return Error("opening", root, ErrorReason::OnAnotherFileSystem);
    }
    return {};
}

// Opens a listed folder by walking from the root, one component at a time.
UniqueFd FolderEraser::OpenFolder(const std::string& folder) {
    // Opened anew rather than duplicated: a duplicate would share the root's reading position.
    UniqueFd current(openat(m_root.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t start = 0;
    while (current && start < folder.size()) {
        const size_t end = folder.find('/', start);
        const std::string name = folder.substr(start, end - start);
        start = end == std::string::npos ? folder.size() : end + 1;
        if (name.empty())
            continue;
        current = OpenSubFolder(current.Get(), name, m_device);
    }
    if (!current)
        Fail(Error::FromErrno("opening", PathOf(folder)));
    return current;
}

// The entries of an open folder; a folder is one only when it is no link.
bool FolderEraser::ListEntries(const UniqueFd& folder, const std::string& relative, std::vector<Entry>& entries) {
    DirectoryReader reader;
    if (!reader.Open(UniqueFd(fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)), PathOf(relative),
                     DirectoryReader::Detail::KindOnly)) {
        Fail(reader.GetError());
        return false;
    }
    for (DirectoryItem item; reader.Next(item);)
        entries.push_back({std::move(item.name), item.kind == DirectoryItem::Kind::Directory && !item.isLink});
    if (reader.GetError().IsSet())
        Fail(reader.GetError());
    return true;
}

bool FolderEraser::ListFolders(std::vector<std::string>& folders, const KeepGoing& keepGoing) {
    folders.assign(1, std::string());
    // The list grows while it is walked: breadth first.
    for (size_t i = 0; i < folders.size(); ++i) {
        const UniqueFd folder = OpenFolder(folders[i]);
        std::vector<Entry> entries;
        if (!folder || !ListEntries(folder, folders[i], entries))
            continue;
        for (const Entry& entry : entries) {
            const std::string relative = folders[i] + entry.name + (entry.isFolder ? "/" : "");
            if (!keepGoing(relative))
                return false;
            if (!entry.isFolder)
                continue;
            // A mount inside is not part of the contents; it stays, and so does its mount point.
            struct stat st {};
            if (fstatat(folder.Get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                IsMountRoot(folder.Get(), entry.name.c_str(), m_device, st.st_dev)) {
                Fail(Error("deleting", PathOf(relative), EBUSY, ErrorReason::OtherFileSystemMounted));
                continue;
            }
            folders.push_back(relative);
        }
    }
    return true;
}

bool FolderEraser::DeleteFiles(const std::string& folder, const KeepGoing& keepGoing) {
    const UniqueFd fd = OpenFolder(folder);
    std::vector<Entry> entries;
    if (!fd || !ListEntries(fd, folder, entries))
        return keepGoing(folder);
    for (const Entry& entry : entries) {
        if (entry.isFolder)
            continue;
        const std::string relative = folder + entry.name;
        if (!keepGoing(relative))
            return false;
        if (unlinkat(fd.Get(), entry.name.c_str(), 0) != 0)
            Fail(Error::FromErrno("deleting", PathOf(relative)));
    }
    return true;
}

bool FolderEraser::RemoveFolder(const std::string& folder) {
    std::string parent;
    std::string name;
    Split(folder, parent, name);
    if (name.empty())
        return false;  // the root stays
    const UniqueFd parentFd = OpenFolder(parent);
    if (!parentFd)
        return false;
    if (unlinkat(parentFd.Get(), name.c_str(), AT_REMOVEDIR) != 0) {
        Fail(Error::FromErrno("deleting", PathOf(folder)));
        return false;
    }
    return true;
}

}  // namespace platform
