#pragma once
// Questions about the volume of a path, the computer and the process.

#include <string>

// True when the volume that holds the path keeps its file times in UTC, so that callers compare
// them without a local-time conversion. That is every Linux file system except the FAT family
// (vfat, msdos, fat, exfat), whose times are local wall-clock times; false too when the volume's
// file system cannot be read. `fsName` receives the file system's name ("ext4", "vfat"; at most
// 32 characters) or the empty text.
bool IsNtfsLikeVolume(const std::string& path, std::string* fsName = nullptr);

// The computer's host name. False (name unchanged) when the system gives none.
bool GetComputerNameDyn(std::string& name);

// Always false: the program runs as a native process.
bool IsWow64ProcessDyn();
