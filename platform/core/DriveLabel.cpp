/*
 * Sets and reads the label of the file system that holds a path, finding its drive with FindDrive
 * in both cases. Setting goes through the mount point of the mounted file system, while reading
 * asks the block device by way of ReadVolumeId.
 */
#include "platform/core/DriveLabel.h"

#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/core/Drives.h"
#include "platform/core/UniqueFd.h"

namespace platform {

bool SetDriveLabel(const std::string& path, const std::string& label) {
    const std::optional<Drive> drive = FindDrive(path);
    if (!drive || (drive->type != DriveType::Removable && !drive->device.starts_with("/dev/loop")))
        return false;
    char text[FSLABEL_MAX] = {};
    // The zero-filled buffer must keep at least one zero byte behind the text as its end, so a
    // label that would fill it is refused, not cut.
    if (label.size() >= sizeof text)
        return false;
    std::memcpy(text, label.data(), label.size());
    const UniqueFd fd(open(drive->mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ioctl(fd.Get(), FS_IOC_SETFSLABEL, text) == 0;
}

std::string GetDriveLabel(const std::string& path) {
    const std::optional<Drive> drive = FindDrive(path);
    VolumeId id;
    if (!drive || drive->device.empty() || !ReadVolumeId(drive->device, id))
        return {};
    return id.label;
}

}  // namespace platform
