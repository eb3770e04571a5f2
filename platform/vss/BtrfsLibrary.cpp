/*
 * Fills one table with the libbtrfsutil functions on demand and hands callers a pointer to it, or
 * the error that prevented it.
 */
#include "platform/vss/BtrfsLibrary.h"

#include "platform/core/LibraryOnDemand.h"

namespace platform::vss {

namespace {

Status FillBtrfs(SharedLibrary& library, BtrfsFunctions& f) {
    // The first symbol not found ends the filling with the library's error, so success means every
    // pointer is set.
    if (!library.Symbol("btrfs_util_is_subvolume", f.btrfs_util_is_subvolume) ||
        !library.Symbol("btrfs_util_create_snapshot", f.btrfs_util_create_snapshot) ||
        !library.Symbol("btrfs_util_delete_subvolume", f.btrfs_util_delete_subvolume) ||
        !library.Symbol("btrfs_util_set_subvolume_read_only", f.btrfs_util_set_subvolume_read_only) ||
        !library.Symbol("btrfs_util_strerror", f.btrfs_util_strerror))
        return library.GetError();
    return {};
}

}  // namespace

Result<const BtrfsFunctions*> Btrfs() {
    static LibraryOnDemand<BtrfsFunctions> btrfs("libbtrfsutil.so.1", FillBtrfs);
    return btrfs.Get();
}

}  // namespace platform::vss
