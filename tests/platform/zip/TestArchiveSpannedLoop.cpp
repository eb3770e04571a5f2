// Spanned archives on real file systems: small ext4 images on loop devices (root only).

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "SpannedDisks.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Real file systems: each volume fills its disk (volume size 0), the disks get their labels,
// and reading refuses a disk labelled as another volume.
TEST(SpannedArchive, LoopMountedDisksFilledLabelledAndReadBack) {
    if (geteuid() != 0)
        GTEST_SKIP() << "loop devices and mounts need root";
    testsupport::TempDir dir;
    Tree tree = {{"random.bin", std::string()}, {"small.txt", "small"}};
    for (int i = 0; i < 15; ++i)
        tree["random.bin"] += SampleTree().at("random.bin");  // 4.5 MB that does not compress
    WriteTree(dir / "src", tree);
    LoopDisks disks(dir.Path());
    if (!disks.Insert(1))
        GTEST_SKIP() << "no loop-mounted file system here: " << disks.Error();

    ScriptedVolumes writing = Changer(disks);
    WriteSpanned(disks, dir / "src", tree, 0, writing);
    const uint32_t last = disks.Current();
    ASSERT_GE(last, 3u) << disks.Error();
    for (uint32_t disk = 1; disk <= last; ++disk) {
        std::string label;
        RunProgram({"blkid", "-p", "-s", "LABEL", "-o", "value", disks.Device(disk)}, &label);
        char expected[32];
        std::snprintf(expected, sizeof expected, "pkback# %03u\n", disk);
        EXPECT_EQ(label, expected);
    }

    // the first request is answered with the wrong disk, which the layer asks again for
    bool fooled = false;
    ScriptedVolumes reading([&](const ScriptedVolumes::Request& r) {
        if (!fooled && r.volume == 1) {
            fooled = true;
            return disks.Insert(2);
        }
        return disks.Insert(r.volume);
    });
    EXPECT_EQ(ReadSpanned(disks, dir / "out", reading), tree) << disks.Error();
    ASSERT_GE(reading.requests.size(), 2u);
    EXPECT_EQ(reading.requests[0].volume, 1u);
    EXPECT_EQ(reading.requests[1].volume, 1u);
}

}  // namespace
