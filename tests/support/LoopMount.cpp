#include "tests/support/LoopMount.h"

#include "tests/support/RunProgram.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

LoopMount::LoopMount(const TempDir& dir, const std::string& mountPoint, const std::string& label,
                     const std::string& fsType, const std::string& options)
    : m_image(dir / ("volume-" + fsType + ".img")), m_mountPoint(mountPoint) {
    if (geteuid() != 0) {
        m_skip = "not root: loop devices and mounts need root";
        return;
    }
    // btrfs wants a little over 100 MB; the image file is sparse.
    const bool btrfs = fsType == "btrfs";
    const std::vector<std::string> mkfs = btrfs ? std::vector<std::string>{"mkfs.btrfs", "-q", "-f", "-L", label, m_image}
                                                : std::vector<std::string>{"mkfs." + fsType, "-q", "-F", "-L", label, m_image};
    if (RunProgram({"truncate", "-s", btrfs ? "128M" : "8M", m_image}) != 0 || RunProgram(mkfs) != 0) {
        m_skip = mkfs[0] + " cannot make an image here";
        return;
    }
    std::string device;
    if (RunProgram({"losetup", "--find", "--show", m_image}, &device) != 0 || device.empty()) {
        m_skip = "loop devices are refused on this machine";
        return;
    }
    m_device = device.substr(0, device.find('\n'));
    mkdir(m_mountPoint.c_str(), 0755);
    if (mount(m_device.c_str(), m_mountPoint.c_str(), fsType.c_str(), 0, options.empty() ? nullptr : options.c_str()) != 0) {
        m_skip = "mounting a loop device is refused on this machine";
        return;
    }
    m_mounted = true;
}

LoopMount::~LoopMount() {
    if (m_mounted)
        umount2(m_mountPoint.c_str(), MNT_DETACH);
    if (!m_device.empty())
        RunProgram({"losetup", "-d", m_device});
}

}  // namespace testsupport
