#pragma once
// One rule for storing a file that may change while it is read, for every file the run stores (the
// selected files and its own, project.cfg and the catalogue). Each read is one version of the file
// (platform::FileVersionReader): up to the size its open saw. A read after which the file only
// grew, or lost its name, gave one version the file had, and is stored. A read during which it was
// cut or rewritten is taken back and the file read again, kReadsOfAChangingFile reads in all; the
// last is stored as it was read, and the caller says so (StoredVersionNote.h). A file is never left
// out only because it keeps changing.

#include "platform/core/FileVersionRead.h"
#include "platform/zip/ArchiveObject.h"

namespace engine {

inline constexpr int kReadsOfAChangingFile = 3;

struct AddedVersion {
    bool added = false;  // false: the archive is not being written, or the file could not be read again
    platform::FileVersionRead read;  // what its entry holds, and how the file changed while it was read
    int reads = 0;
};

// The reads of one file: what readies the add for a read after one that met a change.
class VersionReads {
public:
    // Called once a read that met a change was taken back: readies `add` for the next read (the
    // file tested again, its time and descriptor); false ends the adding, not added.
    virtual bool ReadAgain(platform::ArchiveAddInfo& add) = 0;

protected:
    ~VersionReads() = default;
};

// Adds the file `add` describes, read again while it changes as above. Every failure of the add but
// a change throws as the add does.
AddedVersion AddOneVersion(platform::ArchiveObject& archive, platform::ArchiveAddInfo& add, VersionReads& reads);

}  // namespace engine
