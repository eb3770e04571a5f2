// Drive detection reads the desktop's MIME database as the configuration loads: seconds under the
// sanitizers (label slow).
#include "projects/config/CZkBkConfig.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/SystemTree.h"
#include "tests/projects/config/ServicesTest.h"

namespace fs = std::filesystem;

TEST_F(ServicesTest, DetectionLeavesOutMountPointsTheFileCannotHold) {
    // A mount point with a line break could not be saved: detecting it would make every later save
    // of the configuration fail.
    fs::copy(testsupport::FixturesDir() + "/drives/workstation", m_dir / "tree", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::ofstream(m_dir / "tree/proc/self/mountinfo", std::ios::app)
        << "48 28 0:53 / /mnt/line\\012break rw,relatime shared:57 - nfs4 srv:/x rw\n";
    platform::ScopedSystemTree tree(platform::SystemTree(m_dir / "tree"));
    CZkBkConfig config(m_dir / "home/QuentoBackup.ini");
    config.Load();
    config.DetectDrives();
    for (const CDiskDrive& d : config.DiskDrives)
        EXPECT_EQ(d.Drive.find('\n'), std::string::npos) << d.Drive;
    EXPECT_EQ(config.DiskDrives.size(), 6u);
    EXPECT_TRUE(config.Save()) << config.GetError().Text();
}
