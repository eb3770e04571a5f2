#pragma once
// The two shadow-copy library builds the tests load: the real one (btrfs snapshots) and the
// stand-in (tests/engine/shadowcopy/standin), with the stand-in's controls.

#include <memory>
#include <set>
#include <string>

#include "engine/shadowcopy/CZkShadowCopyLoader.h"
#include "platform/core/TextParts.h"

namespace testsupport {

inline std::shared_ptr<CZkShadowCopyLoader> RealShadowCopyLoader() {
    const std::string library = QB_SHADOWCOPY_LIBRARY;
    return std::make_shared<CZkShadowCopyLoader>(platform::FolderOf(library), platform::LastPart(library));
}

// The stand-in serves the volumes of `fileSystems`; its counters and script start afresh.
class StandInShadowCopy {
public:
    // The step a StandInFailAt(kFailCreate, ...) fails: the factory itself.
    static constexpr int kFailCreate = 1000;

    explicit StandInShadowCopy(std::set<std::string> fileSystems = {}) {
        const std::string library = QB_STANDIN_SHADOWCOPY_LIBRARY;
        loader = std::make_shared<CZkShadowCopyLoader>(platform::FolderOf(library), platform::LastPart(library),
                                                       std::move(fileSystems));
        Reset();
    }
    void FailAt(int step, int32_t error = 0) {
        reinterpret_cast<void (*)(int, int32_t)>(loader->GetModule().Symbol("StandInFailAt"))(step, error);
    }
    // Calls of an operation ("AddToSnapshotSet", ...), "Live" objects, "SetsDeleted" on release.
    int Count(const char* what) {
        return reinterpret_cast<int (*)(const char*)>(loader->GetModule().Symbol("StandInCount"))(what);
    }
    void Reset() { reinterpret_cast<void (*)()>(loader->GetModule().Symbol("StandInReset"))(); }

    std::shared_ptr<CZkShadowCopyLoader> loader;
};

}  // namespace testsupport
