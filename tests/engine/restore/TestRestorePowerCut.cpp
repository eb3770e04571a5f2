// A power cut right after a restore said it was complete: every file it brought back is on the
// disk, whole, with its time and mode, on the disk of the restore's folder and on a second disk
// mounted inside it, whether the files were new or replaced older versions (ext4 with a long
// commit interval, and xfs: only what the restore flushed is there), also when the restore writes
// through a FUSE mirror of the disks, which passes on no flush of a whole file system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/restore/PowerCutDisks.h"
#include "tests/engine/restore/RestoreHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PowerCutDisks;
using testsupport::ReadRestoredTree;
using testsupport::RestoreHome;

class RestorePowerCut : public ::testing::TestWithParam<testsupport::PowerCutCase> {};

TEST_P(RestorePowerCut, TheFilesOfACompletedRestoreSurviveAPowerCut) {
    const testsupport::PowerCutCase& c = GetParam();
    RestoreHome m;
    PowerCutDisks disks(m.home.dir, "disk", c.fsType, c.mirrored);
    if (!disks.Skip().empty())
        GTEST_SKIP() << disks.Skip();
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < 300; ++i)
        m.Write(std::string(i % 2 == 0 ? "inner/" : "") + "f" + std::to_string(i % 7) + "/small " + std::to_string(i) + ".txt",
                std::string(100 + i, static_cast<char>('a' + i % 26)));
    m.Write("large.bin", std::string(3 << 20, 'L'));
    m.Write("inner/large.bin", std::string(2 << 20, 'I'));
    m.Run(true);
    const std::string into = disks.Folder();
    if (c.replacing) {
        for (const auto& [relative, file] : m.trees.back()) {
            fs::create_directories(fs::path(into + relative).parent_path());
            std::ofstream(into + relative, std::ios::binary) << "an older version";
        }
        sync();
    }
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    ASSERT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
    ASSERT_TRUE(ReadRestoredTree(into) == m.trees.back());

    const PowerCutDisks::Cut cut = disks.CutNow(m.home.dir, "cut");
    if (!cut.Skip().empty())
        GTEST_SKIP() << cut.Skip();
    EXPECT_TRUE(ReadRestoredTree(cut.folder) == m.trees.back());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(FileSystems, RestorePowerCut, ::testing::ValuesIn(testsupport::kPowerCutCases),
                         testsupport::PowerCutCaseName);
