/*
 * Puts a small FAT volume at the mount point in the constructor, through the kernel when it lists
 * vfat and through fusefat otherwise, and detaches it in the destructor. A setup that stops early
 * leaves its reason in the skip text.
 */
#include "tests/support/FatMount.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/RunProgram.h"

namespace testsupport {

namespace {

bool KernelHasFat() {
    std::ifstream listed("/proc/filesystems");
    const std::string all((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    // The kernel lists only drivers already registered; the tab and newline make the whole name
    // match, not part of a longer one.
    return all.find("\tvfat\n") != std::string::npos;
}

}  // namespace

FatMount::FatMount(const TempDir& dir, const std::string& mountPoint) : m_mountPoint(mountPoint) {
    if (geteuid() != 0) {
        m_skip = "not root: mounting an image needs root";
        return;
    }
    if (KernelHasFat()) {
        // The loop mount has its own owner, so m_fuseMounted stays false and the destructor body
        // leaves it alone.
        m_loop = std::make_unique<LoopMount>(dir, mountPoint, "QB_FAT", "vfat");
        m_skip = m_loop->Skip();
        return;
    }
    if (!HasProgram("mkfs.vfat") || !HasProgram("fusefat") || access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skip = "the kernel has no FAT driver, and fusefat, mkfs.vfat or /dev/fuse is missing "
                 "(scripts/packages.d/fat.txt)";
        return;
    }
    const std::string image = dir / "volume-fat.img";
    std::string output;
    if (RunProgram({"truncate", "-s", "8M", image}) != 0 || RunProgram({"mkfs.vfat", "-n", "QB_FAT", image}, &output, &output) != 0) {
        m_skip = "mkfs.vfat cannot make an image here: " + output;
        return;
    }
    mkdir(m_mountPoint.c_str(), 0755);
    if (RunProgram({"fusefat", "-o", "rw+", image, m_mountPoint}, &output, &output) != 0) {
        m_skip = "fusefat cannot mount here: " + output;
        return;
    }
    m_fuseMounted = true;
}

FatMount::~FatMount() {
    // A lazy unmount takes the volume off the path even while a file on it is still open.
    if (m_fuseMounted)
        umount2(m_mountPoint.c_str(), MNT_DETACH);
}

}  // namespace testsupport
