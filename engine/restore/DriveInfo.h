#pragma once
// The drive the restore reads from, described for the restore window.

#include "projects/config/CDiskDrive.h"

namespace engine {

// Fills the drive's type and size from the file system mounted there now (size -1 when it cannot
// be read; an optical drive that gives none is taken as a 550 MB disc) and marks it written
// directly. False, changing nothing, when nothing is mounted there.
bool GetDriveInfo(CDiskDrive& drive);

}  // namespace engine
