#pragma once
// The drive and mount tests read the system files of one workstation, kept among the fixtures.

#include "platform/core/SystemTree.h"
#include "tests/support/TempDir.h"

namespace testsupport {

inline platform::SystemTree Workstation() {
    return platform::SystemTree(FixturesDir() + "/drives/workstation");
}

}  // namespace testsupport
