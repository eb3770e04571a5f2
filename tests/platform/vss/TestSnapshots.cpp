#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

// Only snapshots whose maker has ended go: of another boot, of a process id no process has, of an
// id that a later process has now.
TEST_F(SnapshotTest, StaleSnapshotsAreThoseOfEndedProcessesOnly) {
    const std::string volume = m_btrfs.MountPoint() + "/data/";
    const std::string own = platform::vss::SnapshotFolder(volume, "a1");
    const std::string tag = own.substr(own.find("Copy-") + 5, own.size() - own.find("Copy-") - 5 - 3);
    const std::string boot = tag.substr(0, tag.find('-'));
    const std::string pid = tag.substr(boot.size() + 1, tag.rfind('-') - boot.size() - 1);
    const std::string otherBoot = std::string(1, boot[0] == 'f' ? '0' : 'f') + boot.substr(1);
    const struct {
        std::string name;  // in the volume
        bool snapshot;
        bool stale;
    } cases[] = {
        {own.substr(volume.size()), true, false},
        {".QuentoShadowCopy-" + tag + "-b2", true, false},
        {".QuentoShadowCopy-" + otherBoot + tag.substr(boot.size()) + "-c3", true, true},
        {".QuentoShadowCopy-" + boot + "-4194304-1-d4", true, true},  // beyond every process id
        {".QuentoShadowCopy-" + boot + "-" + pid + "-1-e5", true, true},  // the id, of a process started later
        {".QuentoShadowCopy-" + boot + "-4194304-1-f6", false, false},  // a folder, not a snapshot
        {".snap-of-someone-else", true, false},
        {".QuentoShadowCopy-not-a-tag", true, false},
    };
    for (const auto& c : cases) {
        if (c.snapshot) {
            ASSERT_TRUE(platform::vss::CreateReadOnlySnapshot(volume, volume + c.name).Ok()) << c.name;
        } else {
            ASSERT_EQ(RunProgram({"mkdir", volume + c.name}), 0);
        }
    }
    const platform::Result<size_t> removed = platform::vss::RemoveStaleSnapshots(volume);
    ASSERT_TRUE(removed.Ok()) << removed.GetError().Text();
    EXPECT_EQ(*removed, 3u);
    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(volume + c.name), !c.stale) << c.name;
        if (c.snapshot && !c.stale) {
            EXPECT_TRUE(platform::vss::DeleteSnapshot(volume + c.name).Ok()) << c.name;
        }
    }
    const platform::Result<size_t> none = platform::vss::RemoveStaleSnapshots(m_dir / "no-such-volume");
    ASSERT_TRUE(none.Ok());
    EXPECT_EQ(*none, 0u);
}
