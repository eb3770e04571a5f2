/*
 * Looks up libmount's functions by name in the shared library and hands out one table of them,
 * filled through a callback that LibraryOnDemand is given.
 */
#include "platform/core/MountsLibrary.h"

#include "platform/core/LibraryOnDemand.h"

namespace platform {

namespace {

Status FillMounts(SharedLibrary& library, MountsFunctions& f) {
    // The chain stops at the first symbol that fails, so the error returned belongs to that one
    // and no later lookup can replace it; the pointers after it stay null.
    if (!library.Symbol("mnt_new_table", f.mnt_new_table) || !library.Symbol("mnt_unref_table", f.mnt_unref_table) ||
        !library.Symbol("mnt_table_parse_file", f.mnt_table_parse_file) ||
        !library.Symbol("mnt_new_iter", f.mnt_new_iter) || !library.Symbol("mnt_free_iter", f.mnt_free_iter) ||
        !library.Symbol("mnt_table_next_fs", f.mnt_table_next_fs) ||
        !library.Symbol("mnt_fs_get_id", f.mnt_fs_get_id) ||
        !library.Symbol("mnt_fs_get_parent_id", f.mnt_fs_get_parent_id) ||
        !library.Symbol("mnt_fs_get_devno", f.mnt_fs_get_devno) ||
        !library.Symbol("mnt_fs_get_root", f.mnt_fs_get_root) ||
        !library.Symbol("mnt_fs_get_target", f.mnt_fs_get_target) ||
        !library.Symbol("mnt_fs_get_vfs_options", f.mnt_fs_get_vfs_options) ||
        !library.Symbol("mnt_fs_get_fstype", f.mnt_fs_get_fstype) ||
        !library.Symbol("mnt_fs_get_source", f.mnt_fs_get_source) ||
        !library.Symbol("mnt_fs_get_fs_options", f.mnt_fs_get_fs_options))
        return library.GetError();
    return {};
}

}  // namespace

Result<const MountsFunctions*> MountsLibrary() {
    // A local static is built by the first call, and C++ makes threads that call at the same
    // moment wait for it.
    static LibraryOnDemand<MountsFunctions> mounts("libmount.so.1", FillMounts);
    return mounts.Get();
}

}  // namespace platform
