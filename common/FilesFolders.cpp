/*
 * Answers questions about paths and changes files through the platform layer, turning its results
 * into booleans, error numbers and optional outputs. The path and volume tests trim surrounding
 * blanks and take only a leading '/' as absolute. IsValidPath leaves its flags to
 * GetVolumeRootPath, which gets the root from the mount that FindMount names. CreateDirTree relies
 * on IsValidPath to turn down folders that exist, and ShellDeleteFile on FileExists to tell a
 * missing name from a failed deletion.
 */
#include "common/FilesFolders.h"

#include "common/PathText.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextParts.h"
#include "platform/core/Trash.h"

#include <cerrno>
#include <string_view>

namespace common {

namespace {

void SetFlag(uint8_t* flag, bool value) {
    if (flag)
        *flag = value ? 1 : 0;
}

}  // namespace

bool FileExists(const std::string& path) { return platform::PathExists(path); }

bool GetVolumeRootPath(const std::string& path, std::string& root, uint8_t* isRoot, uint8_t* isUnc) {
    // The outputs are cleared before the first return, so an early exit leaves no old values in
    // them. Either flag may be null.
    SetFlag(isUnc, false);
    SetFlag(isRoot, false);
    root.clear();
    const std::string trimmed = platform::Trimmed(path);
    if (trimmed.empty())
        return false;
    if (trimmed[0] != '/')
        return true;
    auto mount = platform::FindMount(trimmed);
    const std::string mountPoint = mount ? mount->mountPoint : "/";
    root = AddBackslash(mountPoint);
    std::string folder = trimmed;
    // Trailing slashes would spoil the comparison below: "/mnt/usb//" becomes "/mnt/usb", while
    // the size test keeps "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    SetFlag(isRoot, folder == mountPoint);
    return true;
}

bool IsValidPath(const std::string& path, bool listContents, uint8_t* isRoot, uint8_t* isUnc) {
    SetFlag(isRoot, false);
    SetFlag(isUnc, false);
    const std::string trimmed = platform::Trimmed(path);
    if (trimmed.empty() || trimmed[0] != '/')
        return false;
    // Finding the volume reads the system's whole mount table: only for a caller that asks.
    if (isRoot || isUnc) {
        std::string root;
        GetVolumeRootPath(trimmed, root, isRoot, isUnc);
    }
    return listContents ? platform::CanListFolder(trimmed) : platform::IsFolder(trimmed);
}

bool IsDirEmpty(const std::string& path) {
    platform::DirectoryReader reader;
    platform::DirectoryItem item;
    // A failed Open decides for true at once; otherwise a single item from Next is enough to
    // answer false.
    return !reader.Open(path, platform::DirectoryReader::Detail::KindOnly) || !reader.Next(item);
}

bool CreateDirTree(const std::string& path) {
    if (path.empty() || path[0] != '/' || IsValidPath(path))
        return false;
    return platform::MakeFolders(path).Ok();
}

bool DeleteDirTree(const std::string& path) { return platform::RemoveTreeContents(path).Ok(); }

bool DeleteFileIfExists(const std::string& path) {
    return platform::RemoveFile(path).Ok();
}

int ShellDeleteFile(const std::string& path, bool toRecycleBin) {
    if (!FileExists(path))
        return -1;
    const std::string target = RemoveBackslash(path);
    const platform::Status done = toRecycleBin ? platform::MoveToTrash(target) : platform::RemoveTree(target);
    if (done)
        return 0;
    // 0 means success to the caller, so an error that carries no system code is reported as EIO.
    return done.GetError().SystemCode() != 0 ? done.GetError().SystemCode() : EIO;
}

bool GetFileSize64(const std::string& path, uint64_t* size) {
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path);
    if (!info || info->kind == platform::PathInfo::Kind::Folder)
        return false;
    if (size)
        *size = info->size;
    return true;
}

bool GetDiskSpace(const std::string& path, uint64_t* freeBytes, uint64_t* totalBytes) {
    uint64_t freeValue = UINT64_MAX;
    uint64_t totalValue = UINT64_MAX;
    // Both are reset, so that a failed query cannot leave one figure set and the other not.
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
    // The bounds match the seven names above: 5 gives "CD/DVD", 7 gives "UnDetected".
    if (driveType < 0 || driveType > 6)
        return "UnDetected";
    return kNames[driveType];
}

}  // namespace common
