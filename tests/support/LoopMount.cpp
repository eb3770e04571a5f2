#include "tests/support/LoopMount.h"

#include "tests/support/RunProgram.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

LoopMount::LoopMount(const TempDir& dir, const std::string& mountPoint, const std::string& label)
    : m_image(dir / "volume.img"), m_mountPoint(mountPoint) {
    if (geteuid() != 0) {
        m_skip = "not root: loop devices and mounts need root";
        return;
    }
    if (RunProgram({"truncate", "-s", "8M", m_image}) != 0 ||
        RunProgram({"mkfs.ext4", "-q", "-F", "-L", label, m_image}) != 0) {
        m_skip = "mkfs.ext4 cannot make an image here";
        return;
    }
    std::string device;
    if (RunProgram({"losetup", "--find", "--show", m_image}, &device) != 0 || device.empty()) {
        m_skip = "loop devices are refused on this machine";
        return;
    }
    m_device = device.substr(0, device.find('\n'));
    mkdir(m_mountPoint.c_str(), 0755);
    if (mount(m_device.c_str(), m_mountPoint.c_str(), "ext4", 0, nullptr) != 0) {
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
