#pragma once
// Drives: what kind of medium holds a mounted file system (from mountinfo and sysfs), its label
// and serial (libblkid) and its space (statvfs).

#include "platform/core/Mounts.h"
#include "platform/core/SystemTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The numbers are the ones stored in configuration files and shown by drive type name.
enum class DriveType : int {
    Unknown = 0,    // a kernel pseudo file system (proc, sysfs, cgroup, ...)
    NoRootDir = 1,  // no such path, or no mount holds it
    Removable = 2,  // the block device's removable flag is set, or it hangs on a USB bus
    Fixed = 3,
    Remote = 4,     // nfs, nfs4, cifs, smb3, fuse.sshfs
    CdRom = 5,      // /dev/sr*
    RamDisk = 6,    // tmpfs, ramfs
};

struct Drive {
    MountInfo mount;
    DriveType type = DriveType::Unknown;
    std::string device;       // "/dev/sdb1"; empty when the file system has no block device
    std::string sysfsDevice;  // "/sys/devices/.../block/sdb/sdb1"; empty when sysfs does not know it
    bool usb = false;         // the block device hangs on a USB bus
};

// The drive behind one mount.
Drive DescribeMount(const MountInfo& mount, const SystemTree& tree = SystemTree::Current());

// Every mount but the kernel's pseudo file systems, in mountinfo order.
std::vector<Drive> ListDrives(const SystemTree& tree = SystemTree::Current());

// The drive that holds a path, or the drive mounted from a device when the text names one
// ("/dev/sdb1"; on the host also a link to it such as /dev/disk/by-label/STICK). A removable
// medium configured by its device is found at its current mount point this way.
std::optional<Drive> FindDrive(const std::string& pathOrDevice, const SystemTree& tree = SystemTree::Current());

// The type of the drive that holds a path; NoRootDir when the path does not exist (host tree) or
// no mount holds it.
DriveType GetDriveType(const std::string& path, const SystemTree& tree = SystemTree::Current());

struct VolumeId {
    std::string label;
    std::string uuid;    // the volume serial ("1234-ABCD" on FAT, a UUID on ext4)
    std::string fsType;  // as the superblock says ("ext4", "vfat", ...)
};

// Label and serial of a block device through libblkid. Where the device cannot be read (not
// root), the udev links in /dev/disk/by-label and /dev/disk/by-uuid give label and serial.
// False when neither knows the device.
bool ReadVolumeId(const std::string& device, VolumeId& id, const SystemTree& tree = SystemTree::Current());

// statvfs of a path: the bytes free to this (unprivileged) user and the file system's size.
bool GetSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

}  // namespace platform
