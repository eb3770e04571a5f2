#pragma once
// What the steps of a restore hand each other:
//   find the project  -> RestoreStart    the archive to start from and the project it belongs to:
//                                        its group of archives, the hold on its runs, the
//                                        program's own copy of it
//   check the archive -> BackupFolder    the project's folder in the backup folder
//   open an archive   -> RestoreArchive  (RestoreArchive.h) the archive being read, open
//   fetch catalogue   -> ProjectFolder   the project's own folder, its catalogue and project.cfg
//   prepare           -> RestorePlan     where each root folder goes (RestoreRoot) and where
//                                        each older archive of the chain is read from
// and what a run counts of the catalogue's files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/restore/RestoreRunHold.h"
#include "platform/core/HeldFolder.h"

class CBkArchiveRecord;
class CBkFileListFolder;
class CBkProject;
class CBkProjectArchives;

namespace engine {

struct RestoreStart {
    std::shared_ptr<CBkArchiveRecord> archive;
    std::string archivePath;  // the newest archive of the chain
    // The project's group in the archive index (null without one).
    std::shared_ptr<CBkProjectArchives> group;
    // While the program has the project: its runs held until the restore ends, and its project.
    std::unique_ptr<RestoreRunHold> hold;
    CBkProject* liveProject = nullptr;
};

struct BackupFolder {
    std::string path;   // with "/"; empty without a backup folder
    bool made = false;  // by this restore
};

struct ProjectFolder {
    std::string path;  // with "/"
    // The folder itself, held as it was made or found in the projects folder held since the start:
    // the restore's own files in it are made, read and removed through it, never through `path`.
    platform::HeldFolder folder;
    bool made = false;  // by this restore
    std::string cataloguePath;
    std::string configurationPath;
    bool hadConfiguration = false;  // before this restore
};

// Where one archive of the chain is read from.
enum class ArchiveSource { Removable = 0, Local = 1, Skip = 2 };

// Where the files of one root folder of the catalogue go, as the person confirmed it: ended by "/";
// one that is not a plain absolute folder is refused and its files told.
struct RestoreRoot {
    const CBkFileListFolder* folder = nullptr;
    std::string path;
};

struct RestorePlan {
    std::vector<RestoreRoot> roots;      // in the catalogue's order
    std::vector<ArchiveSource> sources;  // of archives 1 to n-1, in their order
};

// What a run did with the catalogue's files.
struct RestoreCounts {
    int64_t total = 0;      // files in the catalogue
    int64_t restored = 0;   // written
    int64_t unchanged = 0;  // left as they were (only modified files, or not overwritten)
    int64_t failed = 0;     // not brought back (each told to the view)
    // not brought back because the restore ended (failed or stopped) before it came to them
    int64_t notReached = 0;
    uint64_t bytes = 0;     // written
    bool catalogueRead = false;  // the counts cover the catalogue's files
};

// The answers to the overwrite question that hold for the rest of a run.
struct OverwriteAnswers {
    bool all = false;
    bool none = false;
};

}  // namespace engine
