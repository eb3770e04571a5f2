/*
 * Puts a file system into an image file, attaches the image to a loop device and mounts that
 * device. The constructor makes a new image and AfterPowerCut copies an existing one; both then go
 * through Attach. A step that fails leaves its reason in m_skip and ends the setup there. m_device
 * and m_mounted record how far the setup got, and the destructor undoes just that much.
 */
#include "tests/support/LoopMount.h"

#include "tests/support/RunProgram.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

LoopMount::LoopMount(const TempDir& dir, const std::string& mountPoint, const std::string& label,
                     const std::string& fsType, const std::string& options)
    : m_image(dir / ("volume-" + std::filesystem::path(mountPoint).filename().string() + "-" + fsType + ".img")),
      m_mountPoint(mountPoint), m_fsType(fsType) {
    if (geteuid() != 0) {
        m_skip = "not root: loop devices and mounts need root";
        return;
    }
    // btrfs wants a little over 100 MB, xfs 300 MB; the image file is sparse.
    const bool btrfs = fsType == "btrfs";
    const char* size = btrfs ? "128M" : fsType == "xfs" ? "300M" : "8M";
    // The label option is -n for vfat and -L for the others; the force option is -f for btrfs and
    // xfs, -F for ext4.
    const std::vector<std::string> mkfs =
        btrfs             ? std::vector<std::string>{"mkfs.btrfs", "-q", "-f", "-L", label, m_image}
        : fsType == "vfat" ? std::vector<std::string>{"mkfs.vfat", "-n", label, m_image}
                           : std::vector<std::string>{"mkfs." + fsType, "-q", fsType == "xfs" ? "-f" : "-F", "-L", label, m_image};
    // truncate goes first: it gives the image the length that mkfs then fills, without writing
    // data blocks.
    if (RunProgram({"truncate", "-s", size, m_image}) != 0 || RunProgram(mkfs) != 0) {
        m_skip = mkfs[0] + " cannot make an image here";
        return;
    }
    Attach(fsType, options);
}

void LoopMount::Attach(const std::string& fsType, const std::string& options) {
    std::string device;
    if (RunProgram({"losetup", "--find", "--show", m_image}, &device) != 0 || device.empty()) {
        m_skip = "loop devices are refused on this machine";
        return;
    }
    // losetup ends its answer with a newline: "/dev/loop7\n" is kept as "/dev/loop7". Stored
    // before the mount is tried, so that the destructor detaches the device even when mounting
    // fails.
    m_device = device.substr(0, device.find('\n'));
    // The result is not looked at: a folder that exists already will do, and one that cannot be
    // made shows as a failed mount.
    mkdir(m_mountPoint.c_str(), 0755);
    if (mount(m_device.c_str(), m_mountPoint.c_str(), fsType.c_str(), 0, options.empty() ? nullptr : options.c_str()) != 0) {
        m_skip = "mounting a loop device is refused on this machine";
        return;
    }
    m_mounted = true;
}

// Does not return null: a failure is told by the copy's Skip().
std::unique_ptr<LoopMount> LoopMount::AfterPowerCut(const LoopMount& disk, const TempDir& dir, const std::string& mountPoint) {
    std::unique_ptr<LoopMount> copy(new LoopMount);
    copy->m_mountPoint = mountPoint;
    copy->m_fsType = disk.m_fsType;
    // Two copies for mount points both named "inner" become, say, "cut-inner-1.img" and
    // "cut-inner-2.img".
    static std::atomic<int> copies{0};  // inner disks' mount points share their names
    copy->m_image = dir / ("cut-" + std::filesystem::path(mountPoint).filename().string() + "-" +
                           std::to_string(++copies) + ".img");
    // sparse, as the image is: an xfs image is 300 MB long
    if (RunProgram({"cp", "--sparse=always", disk.m_image, copy->m_image}) != 0) {
        copy->m_skip = "the disk's image cannot be copied";
        return copy;
    }
    // the copy has the disk's identity, which xfs refuses twice unless told
    copy->Attach(disk.m_fsType, disk.m_fsType == "xfs" ? "nouuid" : "");
    return copy;
}

bool LoopMount::Remount(const std::string& mountPoint) {
    // Without flags a busy file system is not unmounted, so a file still open on it makes this
    // return false with the disk left where it was.
    if (!m_mounted || umount2(m_mountPoint.c_str(), 0) != 0)
        return false;
    // Cleared before the new mount is tried: if that fails, the destructor only detaches the
    // device.
    m_mounted = false;
    rmdir(m_mountPoint.c_str());
    m_mountPoint = mountPoint;
    mkdir(m_mountPoint.c_str(), 0755);
    m_mounted = mount(m_device.c_str(), m_mountPoint.c_str(), m_fsType.c_str(), 0,
                      m_fsType == "xfs" ? "nouuid" : nullptr) == 0;
    return m_mounted;
}

LoopMount::~LoopMount() {
    // MNT_DETACH takes the mount out of the tree even while files on it are open. The device is
    // detached after it, as the mount uses it.
    if (m_mounted)
        umount2(m_mountPoint.c_str(), MNT_DETACH);
    if (!m_device.empty())
        RunProgram({"losetup", "-d", m_device});
}

}  // namespace testsupport
