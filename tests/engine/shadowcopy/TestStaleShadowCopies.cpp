#include <gtest/gtest.h>

#include <filesystem>

#include "engine/shadowcopy/StaleShadowCopies.h"
#include "platform/vss/Snapshots.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::RunProgram;
namespace fs = std::filesystem;

// The sweep reaches the volumes of the roots it is given, and there only the snapshots of ended
// processes.
TEST(StaleShadowCopies, TheVolumesOfTheRootsLoseTheSnapshotsOfEndedRuns) {
    testsupport::TempDir dir;
    testsupport::LoopMount btrfs(dir, dir / "btrfs", "QB_SNAP", "btrfs");
    if (!btrfs.Skip().empty())
        GTEST_SKIP() << btrfs.Skip();
    const std::string top = btrfs.MountPoint() + "/";
    for (const char* subvolume : {"ana", "luis"})
        ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", top + subvolume}), 0);
    fs::create_directories(top + "ana/docs");
    // A snapshot of the same form as this process's, made by a process of another boot.
    const auto stale = [](const std::string& volume, const std::string& id) {
        const std::string own = platform::vss::SnapshotFolder(volume, id);
        const size_t boot = own.find("Copy-") + 5;
        return own.substr(0, boot) + (own[boot] == 'f' ? "0" : "f") + own.substr(boot + 1);
    };
    const struct {
        std::string snapshot;
        bool stays;
    } snapshots[] = {
        {stale(top + "ana/", "a1"), false},
        {stale(top + "luis/", "b2"), false},
        {platform::vss::SnapshotFolder(top + "ana/", "c3"), true},  // this process's own
        {stale(top, "d4"), true},                                    // no root on this volume
    };
    for (const auto& s : snapshots) {
        const std::string volume = s.snapshot.substr(0, s.snapshot.rfind('/') + 1);
        ASSERT_TRUE(platform::vss::CreateReadOnlySnapshot(volume, s.snapshot).Ok()) << s.snapshot;
    }

    const platform::Result<size_t> removed = engine::RemoveStaleShadowCopies(
        {top + "ana/docs/", top + "ana/", top + "luis/", dir / "gone/", dir.Path() + "/"});
    ASSERT_TRUE(removed.Ok()) << removed.GetError().Text();
    EXPECT_EQ(*removed, 2u);
    for (const auto& s : snapshots) {
        EXPECT_EQ(fs::exists(s.snapshot), s.stays) << s.snapshot;
        if (s.stays)
            platform::vss::DeleteSnapshot(s.snapshot).Ok();
    }
}
