/*
 * Passes the platform's process walk on to a callback or into a list, and asks its drive lookup
 * about USB.
 */
#include "common/ProcessList.h"

#include "platform/core/Drives.h"
#include "platform/core/Processes.h"

namespace common {

bool EnumAllProcesses(const ProcessEnumCallback& callback, uint32_t userValue) {
    return platform::EnumProcesses(
        [&](uint32_t pid, const std::string& exePath) { return callback(pid, 0, exePath, userValue); });
}

bool GetProcessList(std::vector<CProcessEntry>& list) {
    list.clear();
    return EnumAllProcesses(
        [&list](uint32_t pid, uint16_t task, const std::string& path, uint32_t user) {
            list.push_back(CProcessEntry{pid, task, path, user});
            // Goes on to the last process; false would end the walk early.
            return true;
        },
        0);
}

bool IsUsbDrive(const std::string& drive) {
    if (drive.empty() || platform::GetDriveType(drive) == platform::DriveType::NoRootDir)
        return false;
    // A drive that is not found counts as not USB.
    auto found = platform::FindDrive(drive);
    return found && found->usb;
}

}  // namespace common
