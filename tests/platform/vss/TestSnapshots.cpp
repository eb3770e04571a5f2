#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/vss/Snapshots.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::RunProgram;

namespace {

// A btrfs volume with a subvolume "data" holding a file, and an ext4 volume beside it.
class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_btrfs.Skip().empty())
            GTEST_SKIP() << m_btrfs.Skip();
        ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", m_btrfs.MountPoint() + "/data"}), 0);
        std::ofstream(m_btrfs.MountPoint() + "/data/report.txt") << "before";
    }

    testsupport::TempDir m_dir;
    testsupport::LoopMount m_btrfs{m_dir, m_dir / "btrfs", "QB_SNAP", "btrfs"};
};

}  // namespace

TEST_F(SnapshotTest, TheVolumeOfAPathIsTheNearestMountOrSubvolumeAboveIt) {
    const std::string top = m_btrfs.MountPoint();
    std::ofstream(top + "/loose.txt") << "x";
    ASSERT_EQ(RunProgram({"mkdir", "-p", top + "/data/a/b"}), 0);
    const struct {
        std::string path;
        std::string volume;
    } cases[] = {
        {top + "/data/a/b/", top + "/data/"},
        {top + "/data/a/b/not-yet/file.txt", top + "/data/"},  // the nearest existing folder decides
        {top + "/data", top + "/data/"},
        {top + "/data/", top + "/data/"},
        {top + "/loose.txt", top + "/"},
        {top, top + "/"},
    };
    for (const auto& c : cases) {
        const auto volume = platform::vss::VolumePathName(c.path);
        ASSERT_TRUE(volume.Ok()) << c.path << ": " << volume.GetError().Text();
        EXPECT_EQ(*volume, c.volume) << c.path;
    }
    EXPECT_FALSE(platform::vss::VolumePathName("relative/path").Ok());
}

TEST_F(SnapshotTest, ASnapshotKeepsTheFilesAsTheyWereAndIsGoneOnceDeleted) {
    const std::string volume = m_btrfs.MountPoint() + "/data/";
    ASSERT_TRUE(platform::vss::CheckSnapshotSource(volume).Ok());
    const std::string snapshot = volume + ".snap-1";
    const platform::Status made = platform::vss::CreateReadOnlySnapshot(volume, snapshot);
    ASSERT_TRUE(made.Ok()) << made.GetError().Text();
    std::ofstream(volume + "report.txt") << "after, and longer";

    EXPECT_EQ(testsupport::ReadWholeFile(volume + "report.txt"), "after, and longer");
    EXPECT_EQ(testsupport::ReadWholeFile(snapshot + "/report.txt"), "before");
    EXPECT_FALSE(std::ofstream(snapshot + "/new.txt").is_open()) << "the snapshot is read-only";
    EXPECT_TRUE(platform::vss::IsSubvolume(snapshot));

    ASSERT_TRUE(platform::vss::DeleteSnapshot(snapshot).Ok());
    EXPECT_FALSE(std::ifstream(snapshot + "/report.txt").is_open());
    const platform::Status again = platform::vss::DeleteSnapshot(snapshot);
    EXPECT_FALSE(again.Ok());
    EXPECT_EQ(again.GetError().SystemCode(), ENOENT) << again.GetError().Text();
}

TEST_F(SnapshotTest, OnlyTheTopOfABtrfsSubvolumeCanBeSnapshot) {
    testsupport::LoopMount ext4(m_dir, m_dir / "ext4", "QB_EXT4");
    ASSERT_TRUE(ext4.Skip().empty()) << ext4.Skip();
    ASSERT_EQ(RunProgram({"mkdir", "-p", m_btrfs.MountPoint() + "/data/inner"}), 0);
    const struct {
        std::string volume;
        std::string reason;
    } cases[] = {
        {ext4.MountPoint() + "/", "not supported on ext4"},
        {m_btrfs.MountPoint() + "/data/inner/", "not supported below the top of a btrfs subvolume"},
    };
    for (const auto& c : cases) {
        const platform::Status status = platform::vss::CheckSnapshotSource(c.volume);
        ASSERT_FALSE(status.Ok()) << c.volume;
        EXPECT_EQ(status.GetError().SystemCode(), EOPNOTSUPP) << c.volume;
        EXPECT_EQ(status.GetError().Reason(), c.reason);
        EXPECT_FALSE(platform::vss::CreateReadOnlySnapshot(c.volume, c.volume + "snap").Ok()) << c.volume;
    }
    const platform::Status missing = platform::vss::CheckSnapshotSource(m_btrfs.MountPoint() + "/gone/");
    EXPECT_EQ(missing.GetError().SystemCode(), ENOENT) << missing.GetError().Text();
}
