/*
 * Turns entries of the mount table into drives and reads a volume's label, serial and space.
 * DescribeMount does the sorting, first by file system type and then by the block device's folder
 * in sysfs; ListDrives and FindDrive read the table and hand it their mounts, and GetDriveType
 * builds on FindDrive. ReadVolumeId works from a device instead of a mount, with libblkid first
 * and the udev links second. Lookups in sysfs go through a SystemTree, so a tree other than the
 * host's can be described too.
 */
#include "platform/core/Drives.h"

#include "platform/core/BlkidLibrary.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::array<std::string_view, 5> kRemoteTypes = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
constexpr std::array<std::string_view, 2> kRamTypes = {"tmpfs", "ramfs"};
constexpr std::array<std::string_view, 21> kPseudoTypes = {
    "proc",   "sysfs",  "devtmpfs",  "devpts",   "cgroup",  "cgroup2",     "securityfs",
    "debugfs", "tracefs", "pstore",  "bpf",      "mqueue",  "hugetlbfs",   "configfs",
    "fusectl", "autofs", "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs"};

template <size_t N>
bool IsOneOf(const std::string& value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A text shorter than the prefix simply compares unequal, because compare cuts the length to what
// the text has.
bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The canonical sysfs folder (without the tree's root) that a link in the tree leads to.
std::string ResolveSysfsLink(const std::string& link, const SystemTree& tree) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(tree.Path(link), ec);
    if (ec)
        return {};
    std::error_code ecRoot;
    // The root is resolved like the link was, so that both paths are spelled alike when Strip
    // takes the one off the other. The host has no root to take off.
    const std::string root = tree.IsHost() ? std::string() : fs::canonical(tree.Root(), ecRoot).string();
    if (ecRoot)
        return {};
    return SystemTree(root).Strip(resolved.string());
}

// The device number is tried first: 8:17 looks up /sys/dev/block/8:17, which may lead to a folder
// ending in block/sdb/sdb1. Failing that, the name in the mount's source is looked up. Empty when
// neither leads anywhere.
std::string SysfsDeviceOf(const MountInfo& mount, const SystemTree& tree) {
    if (mount.major != 0) {
        std::string path = ResolveSysfsLink("/sys/dev/block/" + std::to_string(mount.major) + ":" +
                                                std::to_string(mount.minor), tree);
        if (!path.empty())
            return path;
    }
    // btrfs and fuseblk report an anonymous device number; their source names the device.
    if (!StartsWith(mount.source, "/dev/"))
        return {};
    std::string source = mount.source;
    // /sys/class/block knows the kernel's names only, so a link such as /dev/mapper/data has to be
    // followed to /dev/dm-0 before its last part is of use. If that fails, the source is tried as
    // it stands.
    if (tree.IsHost()) {
        std::error_code ec;
        auto resolved = fs::canonical(source, ec);
        if (!ec)
            source = resolved.string();
    }
    return ResolveSysfsLink("/sys/class/block/" + LastPart(source), tree);
}

// A file that is missing, unreadable or empty counts as a flag that is not set.
bool ReadFlag(const std::string& file) {
    const Result<std::string> content = ReadWholeFile(file);
    return content && !content->empty() && content->front() == '1';
}

DriveType TypeOfBlockDevice(const Drive& drive, const SystemTree& tree) {
    // Asked before the removable flag, which optical drives commonly set too; they would otherwise
    // come out as Removable.
    if (StartsWith(LastPart(drive.sysfsDevice), "sr"))
        return DriveType::CdRom;
    // The removable flag belongs to the whole disk, and a partition's folder lies inside its
    // disk's: a path ending in block/sdb/sdb1 is cut to block/sdb. A device without a "partition"
    // file is taken as the disk itself.
    std::string disk = drive.sysfsDevice;
    if (fs::exists(tree.Path(disk + "/partition")))
        disk = disk.substr(0, disk.rfind('/'));
    if (drive.usb || ReadFlag(tree.Path(disk + "/removable")))
        return DriveType::Removable;
    return DriveType::Fixed;
}

// udev writes unsafe characters of labels in link names as \xHH.
std::string DecodeUdevName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // "MY\x20DISK" becomes "MY DISK": the four characters of the escape give one byte, and the
        // loop's own step passes the last of them. The length check keeps both digits inside the
        // name; an incomplete escape is copied as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The decoded name of the link in a /dev/disk/by-* folder that leads to the device.
std::string UdevLinkNameFor(const std::string& folder, const std::string& device) {
    DirectoryReader reader;
    if (!reader.Open(folder, DirectoryReader::Detail::KindOnly))
        return {};
    for (DirectoryItem item; reader.Next(item);) {
        // The link's name is the label or serial, not the device, so the match is made by the file
        // it leads to. The first match wins.
        if (SameFile(folder + "/" + item.name, device))
            return DecodeUdevName(item.name);
    }
    return {};
}

// True means that libblkid recognised the content, even if it has no label or serial; those fields
// are then left as they were.
bool ProbeWithBlkid(const std::string& file, VolumeId& id) {
    const Result<const BlkidFunctions*> blkid = Blkid();
    if (!blkid)
        return false;  // read as a file system that names nothing
    const BlkidFunctions& b = **blkid;
    blkid_probe probe = b.blkid_new_probe_from_filename(file.c_str());
    if (!probe)
        return false;
    b.blkid_probe_enable_superblocks(probe, 1);
    b.blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    bool found = false;
    // Only 0 is a clear answer. Nothing recognised, contradictory signatures and read errors all
    // give other values, and id is not touched.
    if (b.blkid_do_safeprobe(probe) == 0) {
        // The values found belong to the probe, so they are copied into id before the probe is
        // freed.
        const char* value = nullptr;
        if (b.blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0)
            id.label = value;
        if (b.blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0)
            id.uuid = value;
        if (b.blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0)
            id.fsType = value;
        found = true;
    }
    b.blkid_free_probe(probe);
    return found;
}

}  // namespace

Drive DescribeMount(const MountInfo& mount, const SystemTree& tree) {
    Drive drive;
    drive.mount = mount;
    // Remote and RAM file systems are settled by type alone, before any device lookup, so their
    // device fields stay empty.
    if (IsOneOf(mount.fsType, kRemoteTypes)) {
        drive.type = DriveType::Remote;
        return drive;
    }
    if (IsOneOf(mount.fsType, kRamTypes)) {
        drive.type = DriveType::RamDisk;
        return drive;
    }
    drive.sysfsDevice = SysfsDeviceOf(mount, tree);
    if (!drive.sysfsDevice.empty()) {
        drive.device = "/dev/" + LastPart(drive.sysfsDevice);
        // The sysfs path runs through the buses the device hangs on, so a USB disk has a part such
        // as "/usb1" in it. This must be set before TypeOfBlockDevice, which reads it.
        drive.usb = drive.sysfsDevice.find("/usb") != std::string::npos;
        drive.type = TypeOfBlockDevice(drive, tree);
    } else if (StartsWith(mount.source, "/dev/")) {
        // Without a sysfs folder neither the bus nor the removable flag can be asked, so anything
        // but an optical drive counts as Fixed.
        drive.device = mount.source;
        drive.type = StartsWith(mount.source, "/dev/sr") ? DriveType::CdRom : DriveType::Fixed;
    } else {
        // overlay, fuse and the like hold local files; the kernel's own views hold none.
        drive.type = IsOneOf(mount.fsType, kPseudoTypes) ? DriveType::Unknown : DriveType::Fixed;
    }
    return drive;
}

std::vector<Drive> ListDrives(const SystemTree& tree) {
    std::vector<Drive> drives;
    // A mount table that cannot be read gives an empty list, which the caller cannot tell from
    // having no drives.
    const Result<std::vector<MountInfo>> mounts = ReadMounts(tree);
    if (!mounts)
        return drives;
    for (const MountInfo& mount : *mounts) {
        Drive drive = DescribeMount(mount, tree);
        if (drive.type != DriveType::Unknown)
            drives.push_back(std::move(drive));
    }
    return drives;
}

std::optional<Drive> FindDrive(const std::string& pathOrDevice, const SystemTree& tree) {
    const Result<std::vector<MountInfo>> table = ReadMounts(tree);
    if (!table)
        return std::nullopt;
    const std::vector<MountInfo>& mounts = *table;
    if (StartsWith(pathOrDevice, "/dev/")) {
        std::string device = pathOrDevice;
        struct stat st {};
        // st_rdev names a device only for a device node, so the comparison by number below is
        // limited to block devices of the running system.
        const bool isBlock = tree.IsHost() && stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
        if (tree.IsHost()) {
            std::error_code ec;
            auto resolved = fs::canonical(device, ec);
            if (!ec)
                device = resolved.string();
        }
        for (const MountInfo& mount : mounts) {
            // The number finds the mount even when the table spells the device differently; the
            // two text comparisons serve file systems such as btrfs, whose mounts carry an
            // anonymous number. The first match in table order is taken.
            const bool sameNumber = isBlock && mount.major == major(st.st_rdev) && mount.minor == minor(st.st_rdev);
            if (sameNumber || mount.source == device || mount.source == pathOrDevice)
                return DescribeMount(mount, tree);
        }
        // A device without a mount of its own is a path like any other below /dev.
    }
    auto mount = FindMount(pathOrDevice, mounts, tree);
    if (!mount)
        return std::nullopt;
    return DescribeMount(*mount, tree);
}

DriveType GetDriveType(const std::string& path, const SystemTree& tree) {
    // access asks the running system, so existence is checked for the host tree only; in another
    // tree the mounts alone decide.
    if (tree.IsHost() && access(path.c_str(), F_OK) != 0)
        return DriveType::NoRootDir;
    auto drive = FindDrive(path, tree);
    return drive ? drive->type : DriveType::NoRootDir;
}

bool ReadVolumeId(const std::string& device, VolumeId& id, const SystemTree& tree) {
    // Cleared first, so that no failure leaves values of an earlier device behind.
    id = VolumeId{};
    if (device.empty())
        return false;
    const std::string file = tree.Path(device);
    if (access(file.c_str(), R_OK) == 0 && ProbeWithBlkid(file, id))
        return true;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return false;
    // The links tell nothing of the file system type, so fsType stays empty on this way. Either a
    // label or a serial is enough for success.
    id.label = UdevLinkNameFor(tree.Path("/dev/disk/by-label"), file);
    id.uuid = UdevLinkNameFor(tree.Path("/dev/disk/by-uuid"), file);
    return !id.label.empty() || !id.uuid.empty();
}

bool GetSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
    struct statvfs st {};
    if (path.empty() || statvfs(path.c_str(), &st) != 0)
        return false;
    // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes are 4096000 bytes. f_bavail
    // leaves out the blocks reserved for root, and the cast makes the product 64 bits wide. On
    // failure neither output is written.
    freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    return true;
}

}  // namespace platform
