#pragma once
// A small file-system image (ext4 unless told otherwise, or btrfs) on a loop device, mounted for
// one test and always taken down, also when the test fails. Needs root; Skip() says why the test
// cannot have one.

#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class LoopMount {
public:
    // Makes the image and mounts it at `mountPoint` (created when missing), with the file system's
    // own mount options (`options`, as mount -o takes them: "user_subvol_rm_allowed").
    LoopMount(const TempDir& dir, const std::string& mountPoint, const std::string& label = "QB_LABEL",
              const std::string& fsType = "ext4", const std::string& options = "");
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::string& Skip() const { return m_skip; }
    const std::string& Device() const { return m_device; }
    const std::string& MountPoint() const { return m_mountPoint; }

private:
    std::string m_image;
    std::string m_mountPoint;
    std::string m_device;
    std::string m_skip;
    bool m_mounted = false;
};

}  // namespace testsupport
