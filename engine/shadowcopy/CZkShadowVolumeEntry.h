#pragma once
// One volume of a run's snapshot set, as the shadow-copy client keeps it.

#include <string>

#include "shadowcopy/CQuentoShadowCopy.h"

struct CZkShadowVolumeEntry {
    // The volume as given to the library: the folder the snapshot is taken of, ending with '/'.
    std::string volume;
    ShadowCopyId snapshotId;
    // Where the snapshot can be read; empty until first asked for.
    std::string device;
    bool deviceKnown = false;
};
