#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string otherBoot = std::string(1, boot[0] == 'f' ? '0' : 'f') + boot.substr(1);
#pragma GCC diagnostic pop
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

// The kernel lets an ordinary user make a snapshot of a subvolume they own, but delete one only
// where the volume is mounted with user_subvol_rm_allowed, and only after clearing its read-only
// flag, which needs the owner. A snapshot nobody can delete would stay in the volume for good.
TEST(SnapshotRights, OnlyWhereTheUserCanAlsoDeleteTheSnapshot) {
    const struct {
        bool privileged;
        bool userSubvolRmAllowed;
        bool ownsWritableVolume;
        bool canDelete;
    } cases[] = {
        {true, false, false, true},  {true, true, true, true},    {false, false, true, false},
        {false, true, false, false}, {false, true, true, true},   {false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::vss::CanDeleteSnapshots({c.privileged, c.userSubvolRmAllowed, c.ownsWritableVolume}),
                  c.canDelete)
            << c.privileged << c.userSubvolRmAllowed << c.ownsWritableVolume;
    }
}

namespace {

// What an ordinary user who owns a btrfs subvolume meets: 0 when the snapshot was checked, made and
// deleted; 10 when it was refused as not supported; 11 or 12 when making or deleting it failed;
// 13 when the check failed otherwise; 14 when the user could not be taken on.
int SnapshotAsNobody(const std::string& volume) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return 14;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(14);
        const platform::Status check = platform::vss::CheckSnapshotSource(volume);
        if (!check.Ok())
            _exit(check.GetError().SystemCode() == EOPNOTSUPP ? 10 : 13);
        const std::string snapshot = volume + ".snap-of-nobody";
        if (!platform::vss::CreateReadOnlySnapshot(volume, snapshot).Ok())
            _exit(11);
        _exit(platform::vss::DeleteSnapshot(snapshot).Ok() && !std::filesystem::exists(snapshot) ? 0 : 12);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(SnapshotRights, AnOrdinaryUserSnapshotsOnlyWhereTheMountLetsThemDelete) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody to act as";
    const struct {
        const char* options;
        int outcome;
    } cases[] = {{"", 10}, {"user_subvol_rm_allowed", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        testsupport::TempDir dir;
        testsupport::LoopMount btrfs(dir, dir / "btrfs", "QB_USER", "btrfs", c.options);
        if (!btrfs.Skip().empty())
            GTEST_SKIP() << btrfs.Skip();
        const std::string volume = btrfs.MountPoint() + "/data/";
        ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", volume}), 0);
        ASSERT_EQ(chown(volume.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);  // the user reaches the volume through it
        EXPECT_EQ(SnapshotAsNobody(volume), c.outcome);
        EXPECT_TRUE(std::filesystem::is_empty(volume)) << "a snapshot was left in the volume";
    }
}

TEST_F(SnapshotTest, TheSuperUserSnapshotsWhereverBtrfsCan) {
    const std::string volume = m_btrfs.MountPoint() + "/data/";
    ASSERT_EQ(chown(volume.c_str(), 65534, 65534), 0);  // not the super user's: no matter
    ASSERT_TRUE(platform::vss::CheckSnapshotSource(volume).Ok());
    ASSERT_TRUE(platform::vss::CreateReadOnlySnapshot(volume, volume + ".snap").Ok());
    EXPECT_TRUE(platform::vss::DeleteSnapshot(volume + ".snap").Ok());
}
