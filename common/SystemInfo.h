#pragma once
// The volume question of the time functions: whether a volume keeps its file times in UTC.
// (The host name and process kind are in TimeSizeSystem.h.)

#include <string>

namespace common {

// True when the volume that holds the path keeps its file times in UTC, so that callers compare
// them without a local-time conversion. That is every Linux file system except the FAT family
// (vfat, msdos, fat, exfat), whose times are local wall-clock times; false too when the volume's
// file system cannot be read. `fsName` receives the file system's name ("ext4", "vfat"; at most
// 32 characters) or the empty text.
bool IsNtfsLikeVolume(const std::string& path, std::string* fsName = nullptr);

}  // namespace common
