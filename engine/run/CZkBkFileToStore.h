#pragma once
// One selected file as the store takes it, in the order of the selection: its add made once (its
// source path, its name in the archive, its time and attributes), where it is opened, and what was
// made of it ahead while the files before it were stored (RunStoreQueue).

#include <functional>

#include "platform/core/ExclusiveOpen.h"
#include "platform/core/ExclusiveReadAhead.h"
#include "platform/zip/ArchiveObject.h"

struct CZkBkFileToStore {
    platform::ArchiveAddInfo add;
    // Its folder, opened from its root, and its name there; no folder when its open test was made
    // ahead (`tested` holds where).
    platform::FileInFolder at;
    // Its open test made ahead, the file still open unless it was read ahead; null: the store makes
    // the test.
    platform::ExclusiveReadAhead::Tested* tested = nullptr;
    // The file read and compressed ahead on the archive's workers; null when it was not.
    const platform::zip::ZipPreparedEntry* prepared = nullptr;
    // Where the file stands now, its folder walked again from its root: for a file no longer found
    // where it was opened (its folder, or the root, saved whole since: a new one put at the name).
    // Empty: nowhere else to look.
    std::function<platform::FileInFolder()> lookAgain;
};
