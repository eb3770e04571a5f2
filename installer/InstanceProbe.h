#pragma once
// The running-instance probe of the installer: the program's single-instance lock is named after
// the program file's base name and "InstanceFr" ("QuentoBackupInstanceFr" for the program, see
// shell/InstanceChannel.h); the probe asks whether some process holds the lock of that name.

#include <string>

namespace installer {

// The lock name for a program path and a mode: the path's base name (its last element without the
// extension) followed by "InstanceEx" for the mode "1", "InstanceCnt" for "2" and "InstanceFr" for
// any other text. Empty when the path has no base name (it ends in '/', or is empty): such a path
// names no program, and the bare suffix is never probed.
std::string InstanceLockName(const std::string& programPath, const std::string& mode);

// True while a process holds the lock that InstanceLockName gives; false for a refused path.
bool IsInstanceRunning(const std::string& programPath, const std::string& mode);

}  // namespace installer
