#pragma once
// How finely a file system keeps a file's last write: most keep it to the nanosecond or the second,
// FAT (the file system of most USB sticks and memory cards) only to the even second, so that a file
// written in an odd second shows the second before it.

#include <string>

namespace platform {

// The step of the last-write times of the file system that holds `path`, in whole seconds: 2 on FAT
// (the kernel's driver, or fusefat's), else 1 (also when it cannot be told).
int WriteTimeStep(const std::string& path);

// The largest step WriteTimeStep gives.
inline constexpr int kLargestWriteTimeStep = 2;

}  // namespace platform
