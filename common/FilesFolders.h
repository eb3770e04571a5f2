#pragma once
// Tests, creation and deletion of files and folders, file sizes, the volume of a path and its
// free space. Paths are absolute Linux paths; a volume is a mounted file system and its root is
// the mount point. There are no network (UNC) paths: a share is a mounted folder, so the
// UNC out-flags are always set to 0.
// Failures are reported only by the results; nothing is logged or shown.

#include <cstdint>
#include <string>

namespace common {

// True when a file or folder of that name exists.
bool FileExists(const std::string& path);

// True when the folder (blanks around it ignored) exists, or, with listContents, can be listed.
// A relative path is never valid. `isRoot` receives 1 when the folder is the root of its volume.
bool IsValidPath(const std::string& path, bool listContents = false, uint8_t* isRoot = nullptr,
                 uint8_t* isUnc = nullptr);

// The root of the volume that holds the path (the mount point, with a trailing '/'). False and
// an empty root for an empty text; true and an empty root for a relative path. `isRoot` receives 1
// when the path is itself the root. The path need not exist: its nearest existing folder decides.
bool GetVolumeRootPath(const std::string& path, std::string& root, uint8_t* isRoot = nullptr,
                       uint8_t* isUnc = nullptr);

// True when the folder holds nothing, also when it cannot be listed (a missing folder is empty).
bool IsDirEmpty(const std::string& path);

// Creates the folder and every missing folder above it; the last component is a folder too,
// with or without a trailing '/'. False when the folder exists already, for a relative path, or
// when a level cannot be created (the levels made before stay).
bool CreateDirTree(const std::string& path);

// Deletes everything below the folder; the folder itself stays, empty (it may be named through a
// link). A symbolic link inside is deleted as a link: the walk never follows one, and it never
// enters another file system mounted inside, so nothing outside the folder is touched. False when
// anything could not be deleted (the rest is deleted all the same).
bool DeleteDirTree(const std::string& path);

// True when the file was deleted; a folder is never deleted here (a link is removed, not followed).
bool DeleteFileIfExists(const std::string& path);

// Deletes a file, or a folder with everything in it; with `toRecycleBin` it goes to the desktop's
// trash instead. -1 when nothing of that name exists; 0 on success; otherwise the error number.
int ShellDeleteFile(const std::string& path, bool toRecycleBin);

// The size of a file. False for a missing file and for a folder.
bool GetFileSize64(const std::string& path, uint64_t* size = nullptr);

// The bytes free to this user and the size of the volume that holds the path. Both are all ones
// (UINT64_MAX) when the volume does not answer; true exactly when the free space is known.
bool GetDiskSpace(const std::string& path, uint64_t* freeBytes = nullptr, uint64_t* totalBytes = nullptr);

// "UNKNOWN", "NO_ROOT_DIR", "REMOVABLE", "FIXED", "REMOTE", "CD/DVD", "RAMDISK" for the drive types
// 0 to 6 (platform::DriveType), "UnDetected" for any other number.
std::string GetDriveTypeName(int driveType);

}  // namespace common
