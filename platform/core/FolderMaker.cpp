#include "platform/core/FolderMaker.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/core/FileIdentity.h"
#include "platform/core/FileUtil.h"
#include "platform/core/OpenFileLimit.h"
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

// Whether the folder open on `folder` holds nothing but "." and "..": listed through that
// descriptor itself, which needs no second one (at a low limit of open files there may be none
// free), and set back to its beginning afterwards. False with errno when it cannot be listed.
bool ListsEmpty(const UniqueFd& folder, bool& empty) {
    alignas(dirent64) char buffer[4096];
    empty = true;
    for (;;) {
        const ssize_t got = getdents64(folder.Get(), buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                empty = false;
            at += entry->d_reclen;
        }
        if (!empty)
            break;
    }
    return lseek(folder.Get(), 0, SEEK_SET) == 0;
}

// Whether the folder open on `folder` is the one this process just made: a folder, its own where
// the file system keeps owners, and empty. Another user who can write beside it may have put a
// folder of her own at the temporary name before it was opened; it is never given anything. An
// error (errno) where it could not be looked at.
Result<bool> IsOwnEmptyFolder(const UniqueFd& folder, const std::string& path) {
    struct stat st {};
    if (fstat(folder.Get(), &st) != 0)
        return Error::FromErrno("creating", path);
    if (!S_ISDIR(st.st_mode) || (st.st_uid != geteuid() && KeepsOwners(folder.Get())))
        return false;
    bool empty = true;
    if (!ListsEmpty(folder, empty))
        return Error::FromErrno("creating", path);
    return empty;
}

// Whether `name` of `parent` holds the folder open on `folder` (device and inode).
bool NameHolds(int parent, const std::string& name, const UniqueFd& folder) {
    struct stat named {};
    const Result<FileIdentity> made = IdentityOf(folder, name);
    return made && fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(named) == *made;
}

// Whether the whole path `path` is seen to hold the folder open on `folder`, with no link at its
// own name (PathHoldsFolder). An error where the look itself failed for a want of descriptors (it
// needs one of its own): that says nothing of the path.
Result<bool> WholePathHolds(const std::string& path, const UniqueFd& folder) {
    const Result<bool> held = PathHoldsFolder(path, folder, false);
    if (!held)
        return Error("creating", path, held.GetError().SystemCode());
    return *held;
}

// Removes the folder open on `folder` from `name` of `parent` where that name still holds it and
// it is still empty (a failure that is nobody's doing: the next try makes it anew).
void RemoveMadeFolder(int parent, const std::string& name, const UniqueFd& folder) {
    if (NameHolds(parent, name, folder))
        (void)unlinkat(parent, name.c_str(), AT_REMOVEDIR);  // refused once anything is in it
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
    const Result<bool> own = IsOwnEmptyFolder(folder, path);
    if (!own) {
        RemoveMadeFolder(parent, tempName, folder);
        return own.GetError();
    }
    if (!*own)
        return Error("creating", path, EPERM, ErrorReason::TemporaryFolderSwapped);
    const Status owner = GiveMadeFolder(folder, making, path);
    if (FolderMaker::GivenHook)
        FolderMaker::GivenHook(path);
    if (!NameMadeFolder(parent, tempName, name)) {
        const Error failure = Error::FromErrno("creating", path);
        // only the folder made goes (its removal refuses it once anything is in it): the
        // temporary name may hold another's by now
        RemoveMadeFolder(parent, tempName, folder);
        return failure;
    }
    // The rename moved whatever stood at the temporary name: the name must hold the folder made
    // and given, or the folder fails and nothing is made through it (the folder made is left empty
    // wherever it was taken, with its owner and mode). So must its whole path: a folder above it
    // moved away, a link put in its place, leaves the folder at no name of its own.
    if (!NameHolds(parent, name, folder))
        return Error("creating", path, EPERM, ErrorReason::NameTakenFromFolder);
    const Result<bool> whole = WholePathHolds(path, folder);
    if (!whole) {
        RemoveMadeFolder(parent, name, folder);
        return whole.GetError();
    }
    if (!*whole)
        return Error("creating", path, EPERM, ErrorReason::NameTakenFromFolder);
    if (maker.made)
        maker.made(folder, path, making, owner);
    return folder;
}

}  // namespace platform
