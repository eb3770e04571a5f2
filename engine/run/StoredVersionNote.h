#pragma once
// What the run tells of a file it stored that is not a steady read of the file as it was selected:
// the one line that names it in the run's log (and the result window), its level, and whether the
// catalogue records a time that makes the next run read it again. Every file the run stores is told
// by this one function, the selected files and the run's own (project.cfg and the catalogue).

#include <cstdint>
#include <string>

#include "platform/core/FileVersionRead.h"

namespace engine {

// How the version stored came to differ from the file as the collect met it. The run's own files
// are not collected: only their read tells.
struct StoredVersion {
    platform::FileVersionRead read;  // what the add read (AddedVersion::read)
    // Another regular file stood at the name when it was opened (a save by rename): that newer file
    // is what was stored.
    bool replaced = false;
    // The file was shorter when it was opened than when the collect met it: stored as it was then,
    // which may be a rewrite in place caught between its cut and its last write.
    bool cutSinceSelected = false;
    // The same file, no shorter, was written when it was opened since the collect met it (another
    // last write or size): a rewrite in place may have been opened before its last write. Told only
    // when the file grew while it was read, a write still going on.
    bool changedSinceSelected = false;
};

struct VersionNote {
    enum class Level {
        None,     // a steady read of the file selected: nothing to tell
        Note,     // one whole version of the file, told with an N line
        Warning,  // what the last read read, which may mix two versions or hold less than one: a W line
    };
    Level level = Level::None;
    std::string text;  // "[path] ...", empty with Level::None
    // The version stored may not be the file's last: the catalogue's time makes the next run read it.
    bool readAgainNextRun = false;
};

VersionNote NoteOfStoredVersion(const std::string& path, const StoredVersion& stored);

}  // namespace engine
