#pragma once
// A small file-system image (ext4 unless told otherwise, btrfs, xfs or vfat) on a loop device, mounted for
// one test and always taken down, also when the test fails. Needs root; Skip() says why the test
// cannot have one.

#include <memory>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class LoopMount {
public:
    // Makes the image and mounts it at `mountPoint` (created when missing), with the file system's
    // own mount options (`options`, as mount -o takes them: "user_subvol_rm_allowed", "commit=300").
    // Images in one folder are told apart by their mount point's name.
    LoopMount(const TempDir& dir, const std::string& mountPoint, const std::string& label = "QB_LABEL",
              const std::string& fsType = "ext4", const std::string& options = "");
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    // A copy of this disk's image as its device holds it now, mounted at `mountPoint`: what a power
    // cut at this moment would have left (the copy's journal is replayed as it mounts). Only what
    // was flushed is sure to be there.
    static std::unique_ptr<LoopMount> AfterPowerCut(const LoopMount& disk, const TempDir& dir, const std::string& mountPoint);

    // The same disk taken out and mounted again at another place (as a desktop mounts a disk under
    // its label). False when it could not be.
    bool Remount(const std::string& mountPoint);

    const std::string& Skip() const { return m_skip; }
    const std::string& Device() const { return m_device; }
    const std::string& MountPoint() const { return m_mountPoint; }

private:
    LoopMount() = default;
    void Attach(const std::string& fsType, const std::string& options);

    std::string m_image;
    std::string m_mountPoint;
    std::string m_fsType;
    std::string m_device;
    std::string m_skip;
    bool m_mounted = false;
};

}  // namespace testsupport
