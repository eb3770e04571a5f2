#include "platform/core/FolderEraser.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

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
// file system; an invalid Fd (errno set) otherwise.
Fd OpenSubFolder(int parentFd, const std::string& name, dev_t device) {
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Fd();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return Fd();
    }
    if (IsMountRoot(parentFd, name.c_str(), device, st.st_dev)) {
        errno = EXDEV;
        return Fd();
    }
    Fd fd(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (fd.Valid() && (fstat(fd.Get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != device)) {
        errno = EXDEV;  // swapped for something else between the test and the open
        return Fd();
    }
    return fd;
}

struct Entry {
    std::string name;
    bool isFolder;
};

// The entries of an open folder, without "." and "..". The descriptor stays open.
bool ListEntries(int folderFd, std::vector<Entry>& entries) {
    const int fd = dup(folderFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
    }
    closedir(dir);
    return true;
}

}  // namespace

class FolderEraser::Impl {
public:
    // Opens a listed folder by walking from the root, one component at a time.
    Fd OpenFolder(const std::string& folder) const {
        // Opened anew rather than duplicated: a duplicate would share the root's reading position.
        Fd current(openat(m_root.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        size_t start = 0;
        while (current.Valid() && start < folder.size()) {
            const size_t end = folder.find('/', start);
            const std::string name = folder.substr(start, end - start);
            start = end == std::string::npos ? folder.size() : end + 1;
            if (name.empty())
                continue;
            current = OpenSubFolder(current.Get(), name, m_device);
        }
        return current;
    }

    // Splits "a/b/c/" into its parent "a/b/" and its name "c".
    static void Split(const std::string& folder, std::string& parent, std::string& name) {
        std::string trimmed = folder;
        while (!trimmed.empty() && trimmed.back() == '/')
            trimmed.pop_back();
        const size_t slash = trimmed.rfind('/');
        parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
        name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    }

    Fd m_root;
    dev_t m_device = 0;
};

FolderEraser::FolderEraser() : m_impl(std::make_unique<Impl>()) {}
FolderEraser::~FolderEraser() = default;

Status FolderEraser::Open(const std::string& root) {
    m_impl->m_root = Fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_impl->m_root.Valid()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            if (lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return Error("opening", root, "it is a link, and a link is never followed here");
        }
        return Error::FromErrno("opening", root);
    }
    struct stat st {};
    if (fstat(m_impl->m_root.Get(), &st) != 0)
        return Error::FromErrno("opening", root);
    m_impl->m_device = st.st_dev;
    return {};
}

Status FolderEraser::Open(const std::string& root, unsigned deviceMajor, unsigned deviceMinor) {
    Status opened = Open(root);
    if (!opened)
        return opened;
    if (major(m_impl->m_device) != deviceMajor || minor(m_impl->m_device) != deviceMinor) {
        m_impl->m_root = Fd();
        return Error("opening", root, "it lies on another file system than the drive mounted there");
    }
    return {};
}

bool FolderEraser::ListFolders(std::vector<std::string>& folders, const KeepGoing& keepGoing, bool& failed) {
    folders.assign(1, std::string());
    // The list grows while it is walked: breadth first.
    for (size_t i = 0; i < folders.size(); ++i) {
        const Fd folder = m_impl->OpenFolder(folders[i]);
        std::vector<Entry> entries;
        if (!folder.Valid() || !ListEntries(folder.Get(), entries)) {
            failed = true;
            continue;
        }
        for (const Entry& entry : entries) {
            if (!keepGoing())
                return false;
            if (!entry.isFolder)
                continue;
            // A mount inside is not part of the contents; it stays, and so does its mount point.
            struct stat st {};
            if (fstatat(folder.Get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                IsMountRoot(folder.Get(), entry.name.c_str(), m_impl->m_device, st.st_dev)) {
                failed = true;
                continue;
            }
            folders.push_back(folders[i] + entry.name + "/");
        }
    }
    return true;
}

bool FolderEraser::DeleteFiles(const std::string& folder, const KeepGoing& keepGoing, bool& failed) {
    const Fd fd = m_impl->OpenFolder(folder);
    std::vector<Entry> entries;
    if (!fd.Valid() || !ListEntries(fd.Get(), entries)) {
        failed = true;
        return keepGoing();
    }
    for (const Entry& entry : entries) {
        if (!keepGoing())
            return false;
        if (!entry.isFolder && unlinkat(fd.Get(), entry.name.c_str(), 0) != 0)
            failed = true;
    }
    return true;
}

bool FolderEraser::RemoveFolder(const std::string& folder) {
    std::string parent;
    std::string name;
    Impl::Split(folder, parent, name);
    if (name.empty())
        return false;  // the root stays
    const Fd parentFd = m_impl->OpenFolder(parent);
    return parentFd.Valid() && unlinkat(parentFd.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform
