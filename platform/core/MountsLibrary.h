#pragma once
// libmount (util-linux), which reads the kernel's mount table. Loaded when the table is first read
// rather than with the program, as libblkid is (BlkidLibrary.h): it brings libblkid and libselinux
// with it, and a process that never asks where a path is mounted maps none of them.

#include <libmount/libmount.h>

#include "platform/core/Error.h"

namespace platform {

// The functions the table's reading calls, named as libmount names them.
struct MountsFunctions {
    decltype(&::mnt_new_table) mnt_new_table = nullptr;
    decltype(&::mnt_unref_table) mnt_unref_table = nullptr;
    decltype(&::mnt_table_parse_file) mnt_table_parse_file = nullptr;
    decltype(&::mnt_new_iter) mnt_new_iter = nullptr;
    decltype(&::mnt_free_iter) mnt_free_iter = nullptr;
    decltype(&::mnt_table_next_fs) mnt_table_next_fs = nullptr;
    decltype(&::mnt_fs_get_id) mnt_fs_get_id = nullptr;
    decltype(&::mnt_fs_get_parent_id) mnt_fs_get_parent_id = nullptr;
    decltype(&::mnt_fs_get_devno) mnt_fs_get_devno = nullptr;
    decltype(&::mnt_fs_get_root) mnt_fs_get_root = nullptr;
    decltype(&::mnt_fs_get_target) mnt_fs_get_target = nullptr;
    decltype(&::mnt_fs_get_vfs_options) mnt_fs_get_vfs_options = nullptr;
    decltype(&::mnt_fs_get_fstype) mnt_fs_get_fstype = nullptr;
    decltype(&::mnt_fs_get_source) mnt_fs_get_source = nullptr;
    decltype(&::mnt_fs_get_fs_options) mnt_fs_get_fs_options = nullptr;
};

// libmount loaded once for the process (the first call; any thread), kept until the process ends
// (see LibraryOnDemand.h); the loader's reason when it cannot be loaded.
Result<const MountsFunctions*> MountsLibrary();

}  // namespace platform
