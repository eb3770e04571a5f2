#pragma once
// What one restore is asked to do, handed whole to the restore worker when it is made: the archive
// to start from, where its chain lies, where the files go, what to restore, where the password
// comes from and who answers the questions. The restore window and the restore without windows
// fill the same record, and everything either asks for goes through the same steps of the worker:
// a root folder the catalogue gives is taken, moved below the destination and refused alike.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/archives/ArchivePassword.h"
#include "projects/project/CBkProjectTarget.h"

class CBkArchiveRecord;
class CBkProjectArchives;
namespace platform::ui {
class Prompter;
}

namespace engine {

// Where the archives come from: the program's backup folder (an archive handed over), a removable
// drive for one project, a removable drive for any project.
enum class RestoreMode { BackupFolder = 0, RemovableProject = 1, RemovableAny = 2 };

// What the restore brings back.
struct RestoreOptions {
    bool bUseLocalCopies = true;        // older archives from their copies in the backup folder, where ticked
    bool bRestoreProjectState = false;  // the archive's catalogue becomes the project's
    bool bRestoreFiles = true;          // the files of the catalogue
    bool bOnlyModified = false;         // a file on disk with the catalogued size and time is left as it is
    bool bAskOnHddSave = false;         // a file already on disk is asked about before it is replaced
    bool bRestoreProjectConfig = false;  // the archive's project.cfg becomes the project's
};

struct RestoreRequest {
    // The archive to start from: the newest of the chain to restore.
    std::shared_ptr<CBkArchiveRecord> archive;
    // Mode 1: the project's archive group; else found (or made) by the archive's project name.
    std::shared_ptr<CBkProjectArchives> projectGroup;
    RestoreMode mode = RestoreMode::RemovableAny;
    // Where the archives are: a drive (checked for its disk) or a folder.
    CBkProjectTarget source;
    // Empty: each root folder where the catalogue (or the project) puts it, shown to the user to
    // confirm or change. Else an absolute folder: a catalogue of one root is restored into it, one
    // of several roots each below it by the root's own path. Either way a root that is not a plain
    // absolute folder is refused.
    std::string destination;
    RestoreOptions options;
    // The password of encrypted archives: asked through the prompter (the default), or given (a
    // command line; one that does not fit is asked for again).
    ArchivePassword password;
    // The extraction's helpers (0: one fewer than the cores from three on, else one per core).
    unsigned extractThreads = 0;
    // The files named together at most once their data are on the disk (0: the restore's own bound).
    size_t namingBatch = 0;
    // Who answers the questions; null: the program's prompter.
    std::shared_ptr<platform::ui::Prompter> prompter;
};

}  // namespace engine
