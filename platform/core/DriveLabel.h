#pragma once
// File-system labels of removable disks, which name the disks of a spanned archive.

#include <string>

namespace platform {

// Sets the label of the file system that holds path. Only a removable drive or a loop device
// is relabelled, never one of the machine's own disks. False where the file system takes no
// label while mounted or the caller may not set one.
bool SetDriveLabel(const std::string& path, const std::string& label);

// The label of the file system that holds path; empty when it has none or it cannot be read.
std::string GetDriveLabel(const std::string& path);

}  // namespace platform
