/*
 * Tells whether a program runs by asking if the lock named after its file is held; an empty name
 * answers false without a query.
 */
#include "installer/InstanceProbe.h"

#include "common/PathText.h"
#include "platform/core/NamedLock.h"

namespace installer {

std::string InstanceLockName(const std::string& programPath, const std::string& mode) {
    const std::string name = common::GetFileNameExt(programPath);
    // "/usr/bin/QuentoBackup" with mode "2" gives "QuentoBackupInstanceCnt".
    const std::string base = name.substr(0, name.size() - common::GetFileExt(programPath).size());
    if (base.empty())
        return {};
    if (mode == "1")
        return base + "InstanceEx";
    if (mode == "2")
        return base + "InstanceCnt";
    return base + "InstanceFr";
}

bool IsInstanceRunning(const std::string& programPath, const std::string& mode) {
    const std::string name = InstanceLockName(programPath, mode);
    return !name.empty() && platform::NamedLock::IsHeld(name);
}

}  // namespace installer
