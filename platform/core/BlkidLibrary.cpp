/*
 * Resolves the libblkid functions by name at run time, so that callers reach them through a table
 * of pointers rather than a link-time dependency.
 */
#include "platform/core/BlkidLibrary.h"

#include "platform/core/LibraryOnDemand.h"

namespace platform {

namespace {

Status FillBlkid(SharedLibrary& library, BlkidFunctions& f) {
    // The chain stops at the first symbol that cannot be found, so the error returned is the one
    // for that symbol.
    if (!library.Symbol("blkid_new_probe_from_filename", f.blkid_new_probe_from_filename) ||
        !library.Symbol("blkid_probe_enable_superblocks", f.blkid_probe_enable_superblocks) ||
        !library.Symbol("blkid_probe_set_superblocks_flags", f.blkid_probe_set_superblocks_flags) ||
        !library.Symbol("blkid_do_safeprobe", f.blkid_do_safeprobe) ||
        !library.Symbol("blkid_probe_lookup_value", f.blkid_probe_lookup_value) ||
        !library.Symbol("blkid_free_probe", f.blkid_free_probe))
        return library.GetError();
    return {};
}

}  // namespace

Result<const BlkidFunctions*> Blkid() {
    static LibraryOnDemand<BlkidFunctions> blkid("libblkid.so.1", FillBlkid);
    return blkid.Get();
}

}  // namespace platform
