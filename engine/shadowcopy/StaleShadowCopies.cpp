/*
 * Reduces the roots to the distinct volumes that can take snapshots and has those swept for stale
 * ones.
 */
#include "engine/shadowcopy/StaleShadowCopies.h"

#include <set>

#include "platform/core/TempFiles.h"
#include "platform/vss/Snapshots.h"

namespace engine {

platform::Result<size_t> RemoveStaleShadowCopies(const std::vector<std::string>& roots) {
    // A set, so that several roots on one volume name it only once for the sweep.
    std::set<std::string> volumes;
    for (const std::string& root : roots) {
        const platform::Result<std::string> volume = platform::vss::VolumePathName(root);
        if (volume && platform::vss::CheckSnapshotSource(*volume))
            volumes.insert(*volume);
    }
    return platform::SweepFolders({volumes.begin(), volumes.end()}, platform::vss::RemoveStaleSnapshots);
}

}  // namespace engine
