/*
 * Checks which file systems count as NTFS-like, with vfat answering false and ext4, btrfs, iso9660
 * and nfs4 true, first on a fixture's drives and then on the running machine.
 */
#include "common/SystemInfo.h"

#include "platform/core/SystemTree.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(IsNtfsLikeVolume, FatKeepsLocalTimesEverythingElseUtc) {
    platform::ScopedSystemTree tree(platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation"));
    struct Case {
        const char* path;
        bool utc;
        const char* fsName;
    } cases[] = {
        {"/media/ana/MY STICK/backup", false, "vfat"},
        {"/home/ana/docs", true, "ext4"},
        {"/data", true, "btrfs"},
        {"/media/ana/DVD_2024", true, "iso9660"},
        {"/mnt/nas/x", true, "nfs4"},
        {"relative", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that the name is overwritten even when a relative or empty path
        // matches no volume.
        std::string name = "old";
        EXPECT_EQ(common::IsNtfsLikeVolume(c.path, &name), c.utc) << c.path;
        EXPECT_EQ(name, c.fsName) << c.path;
    }
    EXPECT_FALSE(common::IsNtfsLikeVolume("/media/ana/MY STICK"));
}

TEST(IsNtfsLikeVolume, AnswersForThisMachine) {
    testsupport::TempDir dir;
    std::string name;
    // The result is ignored because it depends on the machine's temporary folder.
    common::IsNtfsLikeVolume(dir.Path(), &name);
    EXPECT_FALSE(name.empty());
}

}  // namespace
