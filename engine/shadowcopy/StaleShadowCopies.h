#pragma once
// The start-up sweep of the snapshots that runs killed part-way (a crash, a power cut, SIGKILL)
// left in the volumes they read: each holds the disk space of everything changed since it was
// taken, for as long as it stays.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace engine {

// Deletes the snapshots that ended processes of the program left in the volumes that hold these
// root folders (those of the projects that read open files); the snapshots of live processes
// stay. A root that is gone, or whose volume cannot take snapshots, is passed over. Returns how
// many went; the first failure after every volume was tried, for the caller to log.
platform::Result<size_t> RemoveStaleShadowCopies(const std::vector<std::string>& roots);

}  // namespace engine
