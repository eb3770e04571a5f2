#pragma once
// A small FAT image (mkfs.vfat), mounted for one test and always taken down: by the kernel's FAT
// driver on a loop device where the kernel has one, else by fusefat. Needs root; Skip() says why the
// test cannot have one.

#include <memory>
#include <string>

#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class FatMount {
public:
    FatMount(const TempDir& dir, const std::string& mountPoint);
    ~FatMount();
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    const std::string& Skip() const { return m_skip; }
    const std::string& MountPoint() const { return m_mountPoint; }

private:
    std::string m_mountPoint;
    std::string m_skip;
    std::unique_ptr<LoopMount> m_loop;  // the kernel's driver
    bool m_fuseMounted = false;
};

}  // namespace testsupport
