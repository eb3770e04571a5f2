#pragma once
// What the stages of a backup run hand each other between the collect and the run's end:
//   collect  -> CZkBkSelection   the files chosen for the archive
//   write    -> CZkBkWritten     how the writing stage left the archive
//   place    -> CZkBkPlacement   what became of the archive
// The opened archive itself is CZkBkOpenedArchive.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/CZkBackupThreadException.h"

class CBkFileListFolder;
struct CBkFileEntry;

// The files chosen for the archive: entries of the run's catalogue, which must not change while the
// selection is in use.
struct CZkBkSelection {
    // A selected entry and the catalogue folder (root) it belongs to.
    using File = std::pair<CBkFileEntry*, CBkFileListFolder*>;

    // In catalogue order: every entry with archive number 0. The writing stage stores these, and
    // narrows the list to the files it stores (a file larger than an archive may be is left out).
    std::vector<File> files;
    // Files that no longer exist were removed from the catalogue: a new catalogue is due even with
    // no file to store.
    bool catalogueChanged = false;
    // The roots with at least one file to store.
    int64_t rootCount = 0;

    // Nothing to store and no catalogue change: no archive is made (the no-new-files ending).
    bool NothingNew() const { return !catalogueChanged && rootCount == 0; }
};

// How the writing stage left the archive for the closing stage.
struct CZkBkWritten {
    // Nothing was selected after all and the catalogue did not change: the archive is dropped.
    bool empty = false;
    // The run exception the writing stage met once it had begun to fill the archive, thrown once the
    // archive is closed.
    std::optional<CZkBackupThreadException> failure;
};

// What became of the archive at the end of the closing stage. Every other ending is the run's
// exception.
enum class CZkBkPlacement {
    Dropped,  // nothing new after all: no archive made, the catalogue kept
    Placed,   // on its target, the new catalogue the project's
};
