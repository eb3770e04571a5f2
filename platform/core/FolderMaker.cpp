#include "platform/core/FolderMaker.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TextParts.h"

namespace platform {

std::function<void(const std::string& path)> FolderMaker::MadeHook;
std::function<void(const std::string& path)> FolderMaker::GivenHook;

namespace {

// A new folder of the temporary form for `name` in `parent`, 0700; its name in `tempName`. False
// with errno.
bool MakeTempFolderAt(int parent, const std::string& name, std::string& tempName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TempNameFor(name);
        if (mkdirat(parent, tempName.c_str(), 0700) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EAGAIN;  // never a free name: not to be taken for something at the folder's own name
    return false;
}

// Renames the folder `tempName` of `parent` to `name`, never over anything: false with errno
// EEXIST when something is there. Where the file system cannot refuse in the rename itself, the
// name is tested just before it: only another program racing for the same name can slip past (an
// empty folder it made in between is replaced).
bool NameMadeFolder(int parent, const std::string& tempName, const std::string& name) {
    if (renameat2(parent, tempName.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!NoReplaceUnsupported(errno))
        return false;
    struct stat st {};
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    if (renameat(parent, tempName.c_str(), parent, name.c_str()) == 0)
        return true;
    if (errno == ENOTEMPTY)
        errno = EEXIST;
    return false;
}

// Whether the file system at `st` keeps the owner a folder is made with: the local ones of Unix
// kind. Others show one owner for every file (FAT, exFAT, NTFS), map it (FUSE, network file
// systems: root may become nobody), so that a folder of this process need not show as its own.
bool KeepsOwners(int fd) {
    constexpr long kKeeping[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0xF2F52010,  // f2fs
        0x3153464A,  // jfs
        0x52654973,  // reiserfs
        0xCA451A4E,  // bcachefs
        0x2FC12FC1,  // zfs
        0x794C7630,  // overlayfs
    };
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0)
        return false;
    for (const long type : kKeeping)
        if (static_cast<long>(fs.f_type) == type)
            return true;
    return false;
}

// Whether the folder open on `folder` is the one this process just made: a folder, its own where
// the file system keeps owners, and empty. Another user who can write beside it may have put a
// folder of her own at the temporary name before it was opened; it is never given anything.
bool IsOwnEmptyFolder(const UniqueFd& folder) {
    struct stat st {};
    if (fstat(folder.Get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != geteuid() && KeepsOwners(folder.Get())))
        return false;
    UniqueFd listing(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listing ? fdopendir(listing.Get()) : nullptr;
    if (!dir)
        return false;
    (void)listing.Release();
    bool empty = true;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    const bool listed = errno == 0;
    closedir(dir);
    return empty && listed;
}

// Whether `name` of `parent` holds the folder open on `folder` (device and inode).
bool NameHolds(int parent, const std::string& name, const UniqueFd& folder) {
    struct stat made {};
    struct stat named {};
    return fstat(folder.Get(), &made) == 0 && fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == made.st_dev && named.st_ino == made.st_ino;
}

// Whether the whole path `path` is seen to hold the folder open on `folder`, reached as a
// RootFolder reaches it (PathNames): a path that cannot be looked at (a folder on it no longer
// searchable) does not show the folder at its name.
bool WholePathHolds(const std::string& path, const UniqueFd& folder) {
    struct stat made {};
    if (fstat(folder.Get(), &made) != 0)
        return false;
    const Result<bool> named =
        PathNames(path, {static_cast<uint64_t>(made.st_dev), static_cast<uint64_t>(made.st_ino)});
    return named && *named;
}

}  // namespace

Result<UniqueFd> MakeGivenFolderAt(int parent, const std::string& name, const std::string& path,
                                   const FolderMaker& maker) {
    // what a killed maker left beside it goes first, as a save's leftovers do (in the folder held)
    const std::string above = FolderOf(path);
    RemoveStaleTempFilesOnce(parent, above.empty() ? "." : above);
    const FolderMaking making = maker.making ? maker.making(path) : FolderMaking{};
    std::string tempName;
    if (!MakeTempFolderAt(parent, name, tempName))
        return Error::FromErrno("creating", path);
    if (FolderMaker::MadeHook)
        FolderMaker::MadeHook(path);
    UniqueFd folder(openat(parent, tempName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const Error failure = Error::FromErrno("creating", path);
        (void)unlinkat(parent, tempName.c_str(), AT_REMOVEDIR);
        return failure;
    }
    // Beside a folder another user can write, the temporary name may hold a folder of hers by now;
    // only the folder made here is given anything (hers, swapped away again, is left as it is).
    if (!IsOwnEmptyFolder(folder))
        return Error("creating", path, EPERM, kTemporaryFolderSwapped);
    const Status owner = GiveMadeFolder(folder, making, path);
    if (FolderMaker::GivenHook)
        FolderMaker::GivenHook(path);
    if (!NameMadeFolder(parent, tempName, name)) {
        const Error failure = Error::FromErrno("creating", path);
        // only the folder made goes (its removal refuses it once anything is in it): the
        // temporary name may hold another's by now
        if (NameHolds(parent, tempName, folder))
            (void)unlinkat(parent, tempName.c_str(), AT_REMOVEDIR);
        return failure;
    }
    // The rename moved whatever stood at the temporary name: the name must hold the folder made
    // and given, or the folder fails and nothing is made through it (the folder made is left empty
    // wherever it was taken, with its owner and mode). So must its whole path: a folder above it
    // moved away, a link put in its place, leaves the folder at no name of its own.
    if (!NameHolds(parent, name, folder) || !WholePathHolds(path, folder))
        return Error("creating", path, EPERM, kNameTakenFromFolder);
    if (maker.made)
        maker.made(folder, path, making, owner);
    return folder;
}

}  // namespace platform
