#pragma once
// One rule for storing a file that may change while it is read, for every file the run stores (the
// selected files and its own, project.cfg and the catalogue). Each read is one version of the file
// (platform::FileVersionReader): up to the size its open saw. A read after which the file only
// grew, or lost its name, gave one version the file had, and is stored. A read during which it was
// cut or rewritten is taken back and the file read again, kReadsOfAChangingFile reads in all; the
// last is stored as it was read, and the caller says so. A file is never left out only because it
// keeps changing.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/FileVersionRead.h"
#include "platform/zip/ArchiveObject.h"

namespace engine {

inline constexpr int kReadsOfAChangingFile = 3;

struct AddedVersion {
    bool added = false;  // false: the archive is not being written, or the file could not be read again
    platform::FileVersionRead read;  // what its entry holds, and how the file changed while it was read
    int reads = 0;
};

// Adds the file `add` describes, read again while it changes as above. `readAgain`, called once a
// read that met a change was taken back, readies `add` for the next read (the file tested again,
// its time and descriptor); false ends the adding, not added. Every failure of the add but a change
// throws as the add does.
AddedVersion AddOneVersion(platform::ArchiveObject& archive, platform::ArchiveAddInfo& add,
                           const std::function<bool()>& readAgain);

// The run log's lines of a file stored so: one that grew while it was read (its entry holds the
// `bytes` its open saw), and one cut or rewritten on every read (stored as its last read read it).
std::string GrownWhileReadText(const std::string& path, uint64_t bytes);
std::string ChangedWhileReadText(const std::string& path);

}  // namespace engine
