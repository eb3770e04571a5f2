#pragma once
// The running processes with the executables they run, and whether a drive hangs on a USB bus.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CProcessEntry {
    uint32_t processId = 0;
    uint16_t taskId = 0;     // always 0: Linux has no tasks inside another process
    std::string modulePath;  // the full path of the executable; empty when it cannot be read
    uint32_t userValue = 0;  // copied from the enumeration's user value
};

namespace common {

// Receives (process id, task id, executable path, user value); returns false to stop.
using ProcessEnumCallback = std::function<bool(uint32_t, uint16_t, const std::string&, uint32_t)>;

// Calls the callback once per running process in ascending id order. True when the enumeration
// ran (also when the callback stopped it); false when the process list cannot be read.
bool EnumAllProcesses(const ProcessEnumCallback& callback, uint32_t userValue);

// Empties the list and fills it with one entry per process; true when the enumeration ran.
bool GetProcessList(std::vector<CProcessEntry>& list);

// True when the drive (a mount point, a path on it, or its device such as /dev/sdb1) is a block
// device on a USB bus; false for no such drive and for drives without a block device.
bool IsUsbDrive(const std::string& drive);

}  // namespace common
