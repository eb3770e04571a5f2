#pragma once
// The desktop's trash (the freedesktop.org trash standard): a file or folder moved there can be
// restored by the user's file manager.

#include <string>

#include "platform/core/Error.h"

namespace platform {

// Moves a file or folder into the trash of its volume: the home trash ($XDG_DATA_HOME/Trash) when
// it lies on the same file system, else $topdir/.Trash-$uid on the path's own mount. Nothing is
// copied: a path that no trash on its file system can take stays where it is and the call fails.
Status MoveToTrash(const std::string& path);

}  // namespace platform
