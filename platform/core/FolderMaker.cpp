#include "platform/core/FolderMaker.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TextParts.h"

namespace platform {

std::function<void(const std::string& path)> FolderMaker::MadeHook;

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

}  // namespace

UniqueFd MakeGivenFolderAt(int parent, const std::string& name, const std::string& path, const FolderMaker& maker) {
    // what a killed maker left beside it goes first, as a save's leftovers do
    const std::string above = FolderOf(path);
    RemoveStaleTempFilesOnce(above.empty() ? "." : above);
    const FolderMaking making = maker.making ? maker.making(path) : FolderMaking{};
    std::string tempName;
    if (!MakeTempFolderAt(parent, name, tempName))
        return UniqueFd();
    const auto removeTemporary = [&] {
        const int error = errno;
        (void)unlinkat(parent, tempName.c_str(), AT_REMOVEDIR);
        errno = error;
    };
    UniqueFd folder(openat(parent, tempName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        removeTemporary();
        return folder;
    }
    if (FolderMaker::MadeHook)
        FolderMaker::MadeHook(path);
    const Status owner = GiveMadeFolder(folder, making, path);
    if (!NameMadeFolder(parent, tempName, name)) {
        removeTemporary();
        return UniqueFd();
    }
    if (maker.made)
        maker.made(folder, path, making, owner);
    return folder;
}

}  // namespace platform
