#include "engine/shadowcopy/StaleShadowCopies.h"

#include <set>

#include "platform/vss/Snapshots.h"

namespace engine {

platform::Result<size_t> RemoveStaleShadowCopies(const std::vector<std::string>& roots) {
    std::set<std::string> volumes;
    for (const std::string& root : roots) {
        const platform::Result<std::string> volume = platform::vss::VolumePathName(root);
        if (volume && platform::vss::CheckSnapshotSource(*volume))
            volumes.insert(*volume);
    }
    size_t removed = 0;
    platform::Error first;
    for (const std::string& volume : volumes) {
        const platform::Result<size_t> swept = platform::vss::RemoveStaleSnapshots(volume);
        if (swept)
            removed += *swept;
        else if (!first.IsSet())
            first = swept.GetError();
    }
    if (first.IsSet())
        return first;
    return removed;
}

}  // namespace engine
