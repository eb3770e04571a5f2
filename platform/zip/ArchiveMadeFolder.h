#pragma once
// The folders an extraction makes: how each is made, decided by its caller, and what each was
// when made, for the caller's work at its end.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"

namespace platform {

// How a folder about to be made at the whole path `path` is made: it is made 0700, then given
// this at once (GiveMadeFolder).
using ArchiveFolderMaker = std::function<FolderMaking(const std::string& path)>;

// A folder an extraction made: its whole path, what it was when made (a folder found there later
// and not this one was put there by someone else), and whether it got the owner it was to have.
struct ArchiveMadeFolder {
    std::string path;
    FileIdentity identity;
    bool ownerGiven = false;
    Error ownerRefused;  // set where the owner was to be given and the system refused it
};

// Gives the folder just made, open on `fd` at the whole path `path`, what `making` says
// (GiveMadeFolder) and tells what it is; nothing where it cannot be looked at.
std::optional<ArchiveMadeFolder> GiveArchiveMadeFolder(const UniqueFd& fd, const std::string& path,
                                                       const FolderMaking& making);

}  // namespace platform
