#pragma once
// The start-up sweep of the temporary files that killed saves and extractions of the program left
// in its own folders (see platform/core/TempFiles.h for how a file left by a dead process is told
// from one a live process is writing).

#include <cstddef>

#include "platform/core/Error.h"

class CZkBkConfig;

namespace projects {

// Removes the stale temporary files directly in the program's home and its Plugin folder, in the
// backup folder and each project folder in it, and in the program's temporary folder. Call at
// start-up once the configuration is loaded. Returns how many files went; every folder is swept
// and the first failure (a folder that cannot be listed, a file that cannot be removed) is the
// result, for the caller to log.
platform::Result<size_t> RemoveStaleTempFiles(const CZkBkConfig& config);

}  // namespace projects
