// A power cut right after a restore said it was complete: every file it brought back is on the
// disk, whole, with its time and mode (ext4 with a long commit interval, so that only what the
// restore flushed is there).

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/LoopMount.h"

namespace {

using testsupport::ReadTree;
using testsupport::RestoreHome;

TEST(RestorePowerCut, TheFilesOfACompletedRestoreSurviveAPowerCut) {
    RestoreHome m;
    testsupport::LoopMount disk(m.home.dir, m.home.dir / "disk", "QB_RESTORED", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < 300; ++i)
        m.Write(std::string("f") + std::to_string(i % 7) + "/small " + std::to_string(i) + ".txt", std::string(100 + i, 'a' + i % 26));
    m.Write("large.bin", std::string(3 << 20, 'L'));
    m.Run(true);
    const std::string into = disk.MountPoint() + "/restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    ASSERT_EQ(ReadTree(into), m.trees.back());

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, m.home.dir, m.home.dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    EXPECT_EQ(ReadTree(cut->MountPoint() + "/restored/"), m.trees.back());
}

}  // namespace
