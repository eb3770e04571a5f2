#pragma once
// Which folders drive clearing may empty. Clearing deletes everything on a drive, so it is done
// only on the drive a removable target names: the exact mount point of a mounted removable
// drive, which holds neither the system's root, nor the user's home, nor the program's own folder.

#include "platform/core/Drives.h"
#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace engine {

// The drive mounted at `root` ("/media/ana/STICK" or "/media/ana/STICK/") when it may be cleared;
// otherwise the reason, as an error on the root ("clearing /home/ana: it is not ...").
platform::Result<platform::Drive> CheckDriveToClear(const std::string& root);
// The same for a drive that must not hold any of `kept` either (the folders a project backs up).
platform::Result<platform::Drive> CheckDriveToClearKeeping(const std::string& root, const std::vector<std::string>& kept);

}  // namespace engine
