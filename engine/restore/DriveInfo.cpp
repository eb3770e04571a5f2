/*
 * Refreshes a drive description in place from what FindMounted reports and the space of its mount
 * point.
 */
#include "engine/restore/DriveInfo.h"

namespace engine {

bool GetDriveInfo(CDiskDrive& drive) {
    const std::optional<platform::Drive> mounted = CDiskDrive::FindMounted(drive.Drive);
    if (!mounted)
        return false;
    drive.DriveType = mounted->type;
    drive.DirectWrite = 1;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    drive.Size = platform::GetSpace(mounted->mount.mountPoint, freeBytes, totalBytes) ? static_cast<int64_t>(totalBytes) : -1;
    // A failed reading (-1) and a reported 0 both take this fallback; other drive types keep
    // either value.
    if (drive.Size <= 0 && drive.DriveType == platform::DriveType::CdRom)
        drive.Size = 576716800;
    return true;
}

}  // namespace engine
