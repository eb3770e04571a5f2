#pragma once
// The rule of a project's roots: no folder is read by two roots, so that no file is stored twice.
// The editor, the wizard and the project's rules (ProjectRules.h) refuse roots that break it; a run
// walks round the mounts that break it all the same (one made since the roots were checked, a
// folder bound inside its own root). Folders are the same, or one inside the other, as the file
// system has them now (platform::FolderPlace: another spelling of the path, a link, a bind mount of
// the folder or of one above it, a folder mounted inside another, an overlay and its layers, a FUSE
// mirror), by their text where they do not exist. It reads the mount table; without one it says so.

#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Mounts.h"

namespace projects {

// A folder that a root's backup reads, and whether it goes on into the folders below it.
struct ReadFolder {
    std::string path;
    bool subFolders = true;
};

// What a root folder of a project reads: its folder and whether its backup goes into its
// sub-folders (the root's own box), and the folders below it that the backup reads by their own
// entries, each with its own box (full paths; entries that leave their folder out are not among
// them). A root without sub-folders still reaches below itself through them.
struct ProjectRoot {
    std::string path;
    bool subFolders = true;
    std::vector<ReadFolder> entries = {};
};

// The mount table as platform::ReadMounts gives it, read once for several checks.
using MountTable = platform::Result<std::vector<platform::MountInfo>>;

// A root folder typed for a project: a path CheckRootPath takes (TypedValues.h), not one of
// `otherRoots`, and none of whose folders (itself, or one of its entries) another root reads too:
// - the same folder;
// - a folder inside one read with its sub-folders;
// - a folder holding one, while it is read with its own sub-folders.
// Refused too when there are other roots and the mount table cannot be read: where they lie is not
// known then. The table is read for the check, or given.
platform::Status CheckRootFolder(const ProjectRoot& root, const std::vector<ProjectRoot>& otherRoots);
platform::Status CheckRootFolder(const ProjectRoot& root, const std::vector<ProjectRoot>& otherRoots,
                                 const MountTable& mounts);

// The mounts at or below the path of `root` that a run of it leaves out, since what they show is
// read at its own place, with the settings it has there:
// - a mount of a folder inside one another root reads with its sub-folders, or of that folder;
// - a place where a folder another root reads is seen (a mount of it or of a folder holding it);
// - a folder the root reads at a place of its own, bound at a second place inside the root (of
//   several mounts of one folder inside it, the last listed stays);
// - a mount of a folder that holds the root (the walk would come round to the root again);
// - the root itself (""), when it is a mount, seen elsewhere too, of a folder inside one another
//   root reads with its sub-folders (the same folder at two roots is refused before any run).
// Paths relative to the root, each with its closing "/"; none when the root is not there. The
// table's reason when the mount table cannot be read.
platform::Result<std::vector<std::string>> MountsReadElsewhere(const ProjectRoot& root,
                                                               const std::vector<ProjectRoot>& otherRoots,
                                                               const MountTable& mounts);

}  // namespace projects
