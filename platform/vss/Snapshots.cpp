/*
 * Finds the volume holding a path, checks that a btrfs snapshot of it can be made and deleted
 * again, then makes, names and deletes such snapshots. The volume path found first is what the
 * check, the naming and the creation take. Failures of libbtrfsutil become errors carrying errno,
 * so errno is cleared before each call that reports one. Nothing is remembered between calls: the
 * clean-up recognises leftovers by the folder name alone, then confirms that they are subvolumes.
 */
#include "platform/vss/Snapshots.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/core/Mounts.h"
#include "platform/core/Processes.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TextParts.h"
#include "platform/vss/BtrfsLibrary.h"

namespace platform::vss {

namespace {

// Both the naming and the clean-up use this mark; after a change, snapshots already on disk under
// the old one would no longer be recognised.
constexpr std::string_view kSnapshotMark = ".QuentoShadowCopy-";

// libbtrfsutil leaves errno set by the system call that failed; its own codes name the step.
Error BtrfsError(const BtrfsFunctions& btrfs, const std::string& action, const std::string& path,
                 btrfs_util_error error) {
    // Callers clear errno before the library call, so 0 here means no system call reported a
    // reason, and EIO stands in. It is saved before the strings below are built, which could
    // change it.
    const int code = errno != 0 ? errno : EIO;
    return Error(action, path, code, std::string(btrfs.btrfs_util_strerror(error)) + ": " + Error("", "", code).Reason());
}

// True when the folder's file system is surely not btrfs, told without loading libbtrfsutil (most
// volumes are not); a folder that cannot be examined is left to the library, which says why.
bool SurelyNotBtrfs(const std::string& folder) {
    struct statfs info {};
    // The type of f_type differs between architectures; the cast compares both sides in that type.
    return statfs(folder.c_str(), &info) == 0 && info.f_type != static_cast<decltype(info.f_type)>(BTRFS_SUPER_MAGIC);
}

std::string WithoutTrailingSlash(std::string path) {
    // The size test keeps the root: "//" becomes "/", and "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// CAP_SYS_ADMIN in the effective set.
bool IsPrivileged() {
    constexpr unsigned kCapSysAdmin = 21;
    const std::string mask = OwnStatusField("CapEff");
    uint64_t capabilities = 0;
    // The field is hexadecimal without a prefix: 0000000000200000 has just bit 21 set and counts
    // as privileged. An empty or unreadable field fails to parse and counts as unprivileged.
    const auto [end, error] = std::from_chars(mask.data(), mask.data() + mask.size(), capabilities, 16);
    return error == std::errc() && ((capabilities >> kCapSysAdmin) & 1) != 0;
}

bool HasOption(const std::string& options, std::string_view option) {
    for (size_t start = 0; start <= options.size();) {
        // Whole options are compared, so a longer name containing this one does not match. For
        // "rw,ssd" the ends are 2 and 6; start then becomes 7, past the size, and the loop stops.
        const size_t end = std::min(options.find(',', start), options.size());
        if (std::string_view(options).substr(start, end - start) == option)
            return true;
        start = end + 1;
    }
    return false;
}

SnapshotDeleteFacts FactsOf(const std::string& folder) {
    SnapshotDeleteFacts facts;
    facts.privileged = IsPrivileged();
    const std::optional<MountInfo> mount = FindMount(folder);
    facts.userSubvolRmAllowed =
        mount && (HasOption(mount->superOptions, "user_subvol_rm_allowed") || HasOption(mount->options, "user_subvol_rm_allowed"));
    struct stat info {};
    // A snapshot's top folder starts with the owner and mode of its source, so the volume's own
    // folder tells in advance what will hold for the snapshot.
    facts.ownsWritableVolume =
        stat(folder.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
    return facts;
}

}  // namespace

bool CanDeleteSnapshots(const SnapshotDeleteFacts& facts) {
    return facts.privileged || (facts.userSubvolRmAllowed && facts.ownsWritableVolume);
}

bool IsSnapshotName(std::string_view name) {
    return name.starts_with(kSnapshotMark);
}

Result<std::string> VolumePathName(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return Error("finding the volume of", path, EINVAL, "not an absolute path");
    std::string folder = WithoutTrailingSlash(NormalPath(path));
    struct stat info {};
    // Climbs to the nearest folder that can be examined: for "/data/new/file" with only "/data"
    // there, it stops at "/data". info then describes that folder, and its device number is needed
    // below.
    while (stat(folder.c_str(), &info) != 0) {
        if (folder == "/")
            return Error::FromErrno("finding the volume of", path);
        folder = FolderOf(folder);
    }
    const std::optional<MountInfo> mount = FindMount(folder);
    // The climb must not pass the mount point: a bind mount can have the same device number as the
    // folder above it, so the number alone would not stop it there.
    const std::string floor = mount ? mount->mountPoint : std::string("/");
    // Each mount and each btrfs subvolume has a device number of its own: the volume is the
    // highest folder above the path that still has the path's.
    while (folder != "/" && folder != floor) {
        // With a subvolume at "/data/home", the path "/data/home/docs" climbs to "/data/home" and
        // stops, as "/data" has another device number; the result is "/data/home/".
        const std::string parent = FolderOf(folder);
        struct stat parentInfo {};
        if (parent.empty() || stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != info.st_dev)
            break;
        folder = parent;
    }
    return folder == "/" ? folder : folder + "/";
}

Status CheckSnapshotSource(const std::string& volume) {
    const std::string folder = WithoutTrailingSlash(volume);
    // Starting from this code lets a volume ruled out without the library share the refusal below.
    // btrfs stays null in that case, and the last return, which dereferences it, is reached only
    // with a code the library gave.
    btrfs_util_error error = BTRFS_UTIL_ERROR_NOT_BTRFS;
    const BtrfsFunctions* btrfs = nullptr;
    if (!SurelyNotBtrfs(folder)) {
        const Result<const BtrfsFunctions*> loaded = Btrfs();
        if (!loaded)
            return Error("taking a snapshot of", volume, EOPNOTSUPP, loaded.GetError().Text());
        btrfs = *loaded;
        errno = 0;
        error = btrfs->btrfs_util_is_subvolume(folder.c_str());
    }
    if (error == BTRFS_UTIL_OK) {
        if (CanDeleteSnapshots(FactsOf(folder)))
            return {};
        return Error("taking a snapshot of", volume, EOPNOTSUPP,
                     "not supported for this user: only the super user, or the volume's owner where it is mounted "
                     "with user_subvol_rm_allowed, can delete the snapshot again");
    }
    if (error == BTRFS_UTIL_ERROR_NOT_BTRFS) {
        const std::optional<MountInfo> mount = FindMount(folder);
        return Error("taking a snapshot of", volume, EOPNOTSUPP,
                     "not supported on " + (mount ? mount->fsType : std::string("this file system")));
    }
    if (error == BTRFS_UTIL_ERROR_NOT_SUBVOLUME)
        return Error("taking a snapshot of", volume, EOPNOTSUPP, "not supported below the top of a btrfs subvolume");
    return BtrfsError(*btrfs, "taking a snapshot of", volume, error);
}

Status CreateReadOnlySnapshot(const std::string& volume, const std::string& snapshot) {
    const Result<const BtrfsFunctions*> btrfs = Btrfs();
    if (!btrfs)
        return Error("making the snapshot", snapshot, EOPNOTSUPP, btrfs.GetError().Text());
    errno = 0;
    // Without the recursive flag, subvolumes nested in the volume are not copied: they show as
    // empty folders in the snapshot.
    const btrfs_util_error error = (*btrfs)->btrfs_util_create_snapshot(WithoutTrailingSlash(volume).c_str(), snapshot.c_str(),
                                                              BTRFS_UTIL_CREATE_SNAPSHOT_READ_ONLY, nullptr, nullptr);
    if (error != BTRFS_UTIL_OK)
        return BtrfsError(**btrfs, "making the snapshot", snapshot, error);
    return {};
}

Status DeleteSnapshot(const std::string& snapshot) {
    const Result<const BtrfsFunctions*> loaded = Btrfs();
    if (!loaded)
        return Error("deleting the snapshot", snapshot, EOPNOTSUPP, loaded.GetError().Text());
    const BtrfsFunctions& btrfs = **loaded;
    errno = 0;
    btrfs_util_error error = btrfs.btrfs_util_delete_subvolume(snapshot.c_str(), 0);
    // Without CAP_SYS_ADMIN the kernel wants write access to the snapshot, refused while it is
    // read-only (EROFS): its owner can lift that.
    if (error != BTRFS_UTIL_OK && errno == EROFS) {
        errno = 0;
        if (btrfs.btrfs_util_set_subvolume_read_only(snapshot.c_str(), false) == BTRFS_UTIL_OK) {
            // Cleared again so that a failure of the second attempt is reported with its own
            // reason.
            errno = 0;
            error = btrfs.btrfs_util_delete_subvolume(snapshot.c_str(), 0);
        } else {
            // Lifting the flag failed and may have changed errno; the error still holds the first
            // deletion's code, so that deletion's reason is put back beside it.
            errno = EROFS;
        }
    }
    if (error != BTRFS_UTIL_OK)
        return BtrfsError(btrfs, "deleting the snapshot", snapshot, error);
    return {};
}

bool IsSubvolume(const std::string& path) {
    if (SurelyNotBtrfs(path))
        return false;
    const Result<const BtrfsFunctions*> btrfs = Btrfs();
    // A library that cannot be loaded or a failed examination also gives false, so the clean-up
    // leaves such a folder alone.
    return btrfs && (*btrfs)->btrfs_util_is_subvolume(path.c_str()) == BTRFS_UTIL_OK;
}

std::string SnapshotFolder(const std::string& volume, const std::string& id) {
    // For volume "/data", owner tag T and id "a1" this gives "/data/.QuentoShadowCopy-T-a1". The
    // id must contain no '-', because the clean-up takes the last one as the end of the tag.
    return (volume.ends_with('/') ? volume : volume + "/") + std::string(kSnapshotMark) + ProcessOwnerTag() + "-" + id;
}

Result<size_t> RemoveStaleSnapshots(const std::string& volume) {
    return RemoveStaleItems(
        volume,
        [](const DirectoryItem& item, const std::string& path) {
            if (!item.name.starts_with(kSnapshotMark) || item.isLink || item.kind != DirectoryItem::Kind::Directory)
                return false;
            const std::string_view rest = std::string_view(item.name).substr(kSnapshotMark.size());
            // Splits "T-a1" into tag and id; searching from the end allows dashes within the tag.
            // A name without a dash here is left alone, and the subvolume test comes last, after
            // the name and the owner have qualified.
            const size_t dash = rest.rfind('-');
            // A snapshot of another boot is of this machine: btrfs is mounted by one machine at a time.
            return dash != std::string_view::npos && IsProcessOwnerGone(rest.substr(0, dash), true) &&
                   IsSubvolume(path);
        },
        DeleteSnapshot);
}

}  // namespace platform::vss
