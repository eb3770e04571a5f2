#pragma once
// The folders an extraction makes: how each is made, decided by its caller, and what each was
// when made, for the caller's work at its end.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FolderMaker.h"

namespace platform {

// How a folder about to be made at the whole path `path` is made: it gets this before its name
// (FolderMaker.h).
using ArchiveFolderMaker = std::function<FolderMaking(const std::string& path)>;

// A folder an extraction made: its whole path, what it was when made (a folder found there later
// and not this one was put there by someone else), and whether it got the owner it was to have.
struct ArchiveMadeFolder {
    std::string path;
    FileIdentity identity;
    bool ownerGiven = false;
    Error ownerRefused;  // set where the owner was to be given and the system refused it
    // Not made: something else took its place as it was made (FolderMaker.h), and whatever stands
    // at its path now, and below it, is none of the extraction's (no identity).
    bool refused = false;
};

// Makes folders as `maker` decides and adds each one made to `made` (which must outlive it), as it
// was when named; one that cannot be looked at is left out.
FolderMaker ListingFolderMaker(ArchiveFolderMaker maker, std::vector<ArchiveMadeFolder>& made);

}  // namespace platform
