#pragma once
// libbtrfsutil, loaded when a btrfs volume is first snapshotted or examined rather than with the
// program: every library linked is mapped and relocated by every process at start, and most runs
// take no snapshot.

#include <btrfsutil.h>

#include "platform/core/Error.h"

namespace platform::vss {

// The functions the snapshot service calls, named as libbtrfsutil names them.
struct BtrfsFunctions {
    decltype(&::btrfs_util_is_subvolume) btrfs_util_is_subvolume = nullptr;
    decltype(&::btrfs_util_create_snapshot) btrfs_util_create_snapshot = nullptr;
    decltype(&::btrfs_util_delete_subvolume) btrfs_util_delete_subvolume = nullptr;
    decltype(&::btrfs_util_set_subvolume_read_only) btrfs_util_set_subvolume_read_only = nullptr;
    decltype(&::btrfs_util_strerror) btrfs_util_strerror = nullptr;
};

// libbtrfsutil loaded once for the process (the first call; any thread), kept until the process
// ends (see platform/core/LibraryOnDemand.h); the loader's reason when it cannot be loaded.
Result<const BtrfsFunctions*> Btrfs();

}  // namespace platform::vss
