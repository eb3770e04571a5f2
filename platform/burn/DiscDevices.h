#pragma once
// The CD/DVD recorders of this machine, as the kit numbers them in its device list.

#include "platform/core/SystemTree.h"

#include <string>
#include <vector>

namespace platform {

struct DiscDevice {
    std::string address;  // what the kit opens: "/dev/sr0", or "stdio:/path" for a file standing for a disc
    std::string name;     // the description shown to the user: "vendor model"
};

// The optical drives (/dev/sr*) that sysfs lists, in the order of their numbers. Read from sysfs
// rather than by asking the drives, so that listing never takes a drive away from a burn.
std::vector<DiscDevice> ListDiscDevices(const SystemTree& tree = SystemTree::Current());

}  // namespace platform
