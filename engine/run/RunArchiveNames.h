#pragma once
// Which kind of target a project's archive goes to, and the two names a run gives its archive:
// the temporary one it is written under and the final one it has on the target. Both are made
// from the run's time, taken once.

#include <cstdint>
#include <string>

#include "platform/core/Time.h"

class CBkProjectTarget;

namespace engine {

enum class TargetKind {
    Folder,     // another folder (sFolder)
    BurnedDisc, // a CD/DVD burned from an archive written in the temporary folder
    Drive,      // a removable or other drive written directly, or a disc written like one
    LocalDisk,  // the program's own backup folder
};

TargetKind ChooseTargetKind(const CBkProjectTarget& target);

// "_t%m%d%Y_%H%M%S_<owner tag>_$$$.zip" and "_m%m-%d-%Y_%H#%M#%S.zip" of the run's local time. The
// temporary name carries the writing process's tag (platform::ProcessOwnerTag), so that what a
// killed run left can be told from what a live run writes.
std::string TemporaryArchiveSuffix(platform::Time runTime, const std::string& ownerTag);
std::string FinalArchiveSuffix(platform::Time runTime);

// The owner tag in `fileName` when it is a temporary archive of the project `projectName`, or one
// of its volumes; empty otherwise. The project's name is taken literally.
std::string TemporaryArchiveOwner(const std::string& projectName, const std::string& fileName);

struct ArchiveNames {
    std::string temporaryName;
    std::string finalName;
    std::string targetFolder;  // the drive kinds' folder on the medium; empty for the others
};

// Where each kind keeps its archive. `driveRoot` is the drive's mount point, `folder` the other
// folder and `backupFolder` the program's backup folder, each ending with "/"; `tempFolder` the
// program's temporary folder (only the burned disc needs it).
struct ArchivePlaces {
    std::string driveRoot;
    std::string folder;
    std::string backupFolder;
    std::string tempFolder;
};

ArchiveNames MakeArchiveNames(TargetKind kind, const std::string& projectName, platform::Time runTime,
                              const std::string& ownerTag, const ArchivePlaces& places);

}  // namespace engine
