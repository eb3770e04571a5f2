#pragma once
// libblkid, loaded when a drive's label is first read from its file system rather than with the
// program: every library linked is mapped and relocated by every process at start, and most runs
// never read a label.

#include <blkid/blkid.h>

#include "platform/core/Error.h"

namespace platform {

// The functions the label probe calls, named as libblkid names them.
struct BlkidFunctions {
    decltype(&::blkid_new_probe_from_filename) blkid_new_probe_from_filename = nullptr;
    decltype(&::blkid_probe_enable_superblocks) blkid_probe_enable_superblocks = nullptr;
    decltype(&::blkid_probe_set_superblocks_flags) blkid_probe_set_superblocks_flags = nullptr;
    decltype(&::blkid_do_safeprobe) blkid_do_safeprobe = nullptr;
    decltype(&::blkid_probe_lookup_value) blkid_probe_lookup_value = nullptr;
    decltype(&::blkid_free_probe) blkid_free_probe = nullptr;
};

// libblkid loaded once for the process (the first call; any thread), kept until the process ends
// (see LibraryOnDemand.h); the loader's reason when it cannot be loaded.
Result<const BlkidFunctions*> Blkid();

}  // namespace platform
