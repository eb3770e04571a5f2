#include "common/FilesFolders.h"

#include "common/PathText.h"
#include "platform/core/Drives.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Trash.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace common {

namespace {

std::string Trimmed(const std::string& text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

void SetFlag(uint8_t* flag, bool value) {
    if (flag)
        *flag = value ? 1 : 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in an open folder, without "." and "..". The descriptor stays open.
bool ListNames(int folderFd, std::vector<std::string>& names) {
    const int fd = dup(folderFd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    return true;
}

// True when the entry is the root of another mount (a bind mount, a mounted medium): what lies
// there belongs to another file system and is not part of the folder's contents.
bool IsMountRoot(int folderFd, const std::string& name, dev_t folderDevice, dev_t entryDevice) {
    struct statx stx {};
    if (statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &stx) == 0 &&
        (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return entryDevice != folderDevice;
}

// Deletes everything in an open folder and closes it. Sub-folders are opened relative to their
// parent and never through a link, so a link swapped in during the walk cannot lead outside;
// mounts inside the folder are not entered either.
bool DeleteContents(int folderFd) {
    std::vector<std::string> names;
    bool ok = ListNames(folderFd, names);
    struct stat self {};
    fstat(folderFd, &self);
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (IsMountRoot(folderFd, name, self.st_dev, st.st_dev)) {
                ok = false;
                continue;
            }
            const int sub = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !DeleteContents(sub))
                ok = false;
            if (unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (unlinkat(folderFd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    close(folderFd);
    return ok;
}

}  // namespace

bool FileExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool GetVolumeRootPath(const std::string& path, std::string& root, uint8_t* isRoot, uint8_t* isUnc) {
    SetFlag(isUnc, false);
    SetFlag(isRoot, false);
    root.clear();
    const std::string trimmed = Trimmed(path);
    if (trimmed.empty())
        return false;
    if (trimmed[0] != '/')
        return true;
    auto mount = platform::FindMount(trimmed);
    const std::string mountPoint = mount ? mount->mountPoint : "/";
    root = AddBackslash(mountPoint);
    std::string folder = trimmed;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    SetFlag(isRoot, folder == mountPoint);
    return true;
}

bool IsValidPath(const std::string& path, bool listContents, uint8_t* isRoot, uint8_t* isUnc) {
    SetFlag(isRoot, false);
    SetFlag(isUnc, false);
    const std::string trimmed = Trimmed(path);
    if (trimmed.empty() || trimmed[0] != '/')
        return false;
    std::string root;
    GetVolumeRootPath(trimmed, root, isRoot, isUnc);
    if (!listContents)
        return IsFolder(trimmed);
    DIR* dir = opendir(trimmed.c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool IsDirEmpty(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return true;
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

bool CreateDirTree(const std::string& path) {
    if (path.empty() || path[0] != '/' || IsValidPath(path))
        return false;
    // Every level from the top: existing ones are passed, missing ones made.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string level = path.substr(0, end);
        if (!level.empty() && level.back() != '/' && mkdir(level.c_str(), 0777) != 0 &&
            !(errno == EEXIST && IsFolder(level)))
            return false;
        if (end == std::string::npos)
            return true;
    }
}

bool DeleteDirTree(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    return DeleteContents(fd);
}

bool DeleteFileIfExists(const std::string& path) {
    return platform::RemoveFile(path).Ok();
}

int ShellDeleteFile(const std::string& path, bool toRecycleBin) {
    if (!FileExists(path))
        return -1;
    const std::string target = RemoveBackslash(path);
    if (toRecycleBin)
        return platform::MoveToTrash(target).Ok() ? 0 : EIO;
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        if (!DeleteDirTree(target))
            return EIO;
        return rmdir(target.c_str()) == 0 ? 0 : errno;
    }
    return unlink(target.c_str()) == 0 ? 0 : errno;
}

bool GetFileSize64(const std::string& path, uint64_t* size) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool GetDiskSpace(const std::string& path, uint64_t* freeBytes, uint64_t* totalBytes) {
    uint64_t freeValue = UINT64_MAX;
    uint64_t totalValue = UINT64_MAX;
    if (!platform::GetSpace(path, freeValue, totalValue))
        freeValue = totalValue = UINT64_MAX;
    if (freeBytes)
        *freeBytes = freeValue;
    if (totalBytes)
        *totalBytes = totalValue;
    return freeValue != UINT64_MAX;
}

std::string GetDriveTypeName(int driveType) {
    static const char* const kNames[] = {"UNKNOWN", "NO_ROOT_DIR", "REMOVABLE", "FIXED", "REMOTE", "CD/DVD", "RAMDISK"};
    if (driveType < 0 || driveType > 6)
        return "UnDetected";
    return kNames[driveType];
}

}  // namespace common
