#pragma once
// Removing archives of the archive index: which later archives of the same chain still need one
// (their catalogue assigns files to it), deleting an archive's file with its split volumes, and
// taking an archive off the index only once its file is gone. Any thread; nothing here draws.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/archives/ArchivePassword.h"
#include "platform/core/Error.h"

class CBkArchiveIndex;
class CBkArchiveRecord;

namespace engine {

using ArchiveList = std::vector<std::shared_ptr<CBkArchiveRecord>>;

// The archives of the same groups, later than one being removed and not removed themselves, whose
// catalogue holds files of a removed archive: they could not be restored whole without it. Each once,
// oldest first. An archive whose catalogue cannot be read is named too (it may need it), one whose
// catalogue is encrypted included when no password, or a wrong one, was given. The search
// in three steps, so that a window reads the chains off its own thread:
//   PlanDependentSearch (where the index is kept: it reads the groups), ReadChains (any thread: it
//   reads only the files named in its copy), PickDependents (with the plan again).
// FindDependentArchives takes the three steps at once.
ArchiveList FindDependentArchives(const ArchiveList& removing);

// What reading the later archives' chains needs, copied out of the index.
struct ChainsToRead {
    struct Chain {
        std::string path;                   // the later archive
        std::set<std::string> removedNames; // its group's archives being removed
    };
    std::vector<Chain> chains;
    std::string tempParent;  // where each catalogue is taken out of its archive
    // Opens the catalogues of archives written with a password, which keep them encrypted: given
    // (ArchivePassword::Given), or none (an encrypted catalogue is then locked).
    engine::ArchivePassword password;
};

// What reading the chains found, one value per chain.
struct ChainsRead {
    std::vector<bool> needed;  // its archive needs a removed one, or its catalogue could not be read
    std::vector<bool> locked;  // its catalogue is encrypted and the password did not open it
    bool AnyLocked() const;
};

struct DependentSearch {
    ArchiveList later;     // the candidates, one for each chain to read
    ChainsToRead reading;
};

DependentSearch PlanDependentSearch(const ArchiveList& removing);
// For each chain, whether its archive needs a removed one. `stopped`, asked before each archive,
// ends the reading early; the chains not read then count as not needing any.
ChainsRead ReadChains(const ChainsToRead& reading, const std::function<bool()>& stopped = {});
ArchiveList PickDependents(const ArchiveList& later, const std::vector<bool>& needed);

// Deletes the archive's file and its split volumes (".z01" ... beside it). A file already missing
// counts as deleted. The first failure, naming the file and the system's reason.
platform::Status DeleteArchiveAndVolumes(const std::string& path);

struct RemovalFailure {
    std::shared_ptr<CBkArchiveRecord> archive;
    platform::Error error;
};

// Deletes each archive's files and takes those whose file is gone off their group, then writes the
// index (when any was taken off). An archive no group lists is left alone. An archive that could not be deleted stays listed and is
// returned with the reason; a failed save of the index is returned too (without an archive).
std::vector<RemovalFailure> RemoveArchives(CBkArchiveIndex* index, const ArchiveList& removing);

}  // namespace engine
