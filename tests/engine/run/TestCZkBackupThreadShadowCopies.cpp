// Runs of a project that reads open files: roots where snapshots are not supported, no library,
// and a run that reads its snapshot and deletes it on every way out.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "platform/vss/Snapshots.h"
#include "projects/project/CBkRootItem.h"
#include "tests/engine/run/ShadowCopyRunTest.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/engine/shadowcopy/ShadowCopyLibraries.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using testsupport::RunOutcome;
using testsupport::RunProgram;
using testsupport::ShadowCopyRunTest;
using testsupport::StandInRun;
using testsupport::StandInShadowCopy;
namespace fs = std::filesystem;

// A file system that cannot take snapshots is the usual case: one information line names its
// roots, which are read live, and the run counts no warning nor error. A root that is gone is an
// error, and still no warning.
TEST_F(ShadowCopyRunTest, RootsOnExt4AndTmpfsAreNotSupportedAndReadLive) {
    testsupport::LoopMount ext4(dir, dir / "ext4", "QB_EXT4");
    if (!ext4.Skip().empty())
        GTEST_SKIP() << ext4.Skip();
    const std::string ram = dir / "ram";
    fs::create_directories(ram);
    ASSERT_EQ(mount("tmpfs", ram.c_str(), "tmpfs", 0, "size=1m"), 0);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{ram};
    engine::InstallShadowCopyLoader(testsupport::RealShadowCopyLoader());
    // the root a folder of the volume, so that a second root of it (below) does not nest in it
    const std::string live = ext4.MountPoint() + "/live/";
    fs::create_directories(live);
    AddProject({live, ram + "/"});

    std::string mapped = "collect never ran";
    starter.collect = [&](StandInRun& run) { mapped = run.MappedPath(0) + run.MappedPath(1); };
    RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(mapped, "");
    const std::string readDirectly = "N#VSS - no snapshots possible on ext4 [" + live + "], tmpfs [" + ram +
                                     "/]: files read directly";
    ExpectLogged({"VSS - SnapShot started", readDirectly}, "ext4 and tmpfs");
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(outcome.warnings, 0);
    EXPECT_EQ(Log().find("SnapShot empty"), std::string::npos) << Log();

    RunHome::AddRoot(*m_control->GetProject(), ext4.MountPoint() + "/gone/");
    const size_t from = Log().size();
    outcome = Run();
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk);
    ExpectLogged({"E#Cannot open root folder [" + ext4.MountPoint() + "/gone/]", readDirectly}, "a root gone", from);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.warnings, 0);
    EXPECT_EQ(Log().find("SnapShot empty", from), std::string::npos) << Log();
}

// Whoever runs it (root or an ordinary user) and whatever file system the temporary folder lies
// on, a run that reads open files counts no warning nor error: where this user can take no
// snapshot the files are read directly, and a snapshot that can be taken is.
TEST_F(ShadowCopyRunTest, ARunOfOpenFilesCountsNoTroubleWhereverItRuns) {
    engine::InstallShadowCopyLoader(testsupport::RealShadowCopyLoader());
    AddProject({dir.Path() + "/"});
    starter.collect = [](StandInRun&) {};
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(outcome.errors, 0) << Log();
    EXPECT_EQ(outcome.warnings, 0) << Log();
}

TEST_F(ShadowCopyRunTest, WithoutTheLibraryTheRunGoesOnLive) {
    engine::InstallShadowCopyLoader(std::make_shared<CZkShadowCopyLoader>(dir / "no-library-here"));
    AddProject({dir.Path() + "/"});
    starter.collect = [](StandInRun&) {};
    EXPECT_EQ(Run().result, CZkBackupThread::kResultOk);
    ExpectLogged({"E#VSS: Cannot create Shadow Copy Manager."}, "no library");
}

// A file rewritten while the run collects is read through the root's mapped path as it was when
// the snapshot was taken; the snapshot is gone when the run ends, however it ends.
TEST_F(ShadowCopyRunTest, TheRunReadsTheSnapshotAndDeletesItOnEveryWayOut) {
    testsupport::LoopMount btrfs(dir, dir / "btrfs", "QB_SNAP", "btrfs");
    if (!btrfs.Skip().empty())
        GTEST_SKIP() << btrfs.Skip();
    const std::string subvolume = btrfs.MountPoint() + "/home";
    ASSERT_EQ(RunProgram({"btrfs", "subvolume", "create", subvolume}), 0);
    fs::create_directories(subvolume + "/ana/docs");
    const std::string root = subvolume + "/ana/docs/";
    engine::InstallShadowCopyLoader(testsupport::RealShadowCopyLoader());
    AddProject({root});

    enum class End { Finished, Stopped, Failed };
    for (const End end : {End::Finished, End::Stopped, End::Failed}) {
        const std::string what = "end " + std::to_string(static_cast<int>(end));
        std::ofstream(root + "plan.txt") << "first draft";
        std::string mapped, readInSnapshot;
        std::atomic<bool> collected = false;
        starter.collect = [&](StandInRun& run) {
            mapped = run.MappedPath(0);
            std::ofstream(root + "plan.txt") << "rewritten while the backup ran";
            readInSnapshot = testsupport::ReadWholeFile(mapped + "plan.txt");
            collected = true;
            if (end == End::Failed)
                run.FailWith("Cannot write the archive");
            if (end == End::Stopped)
                run.WorkUntilFinished();
        };
        platform::ThreadHandle run = Start();
        if (end == End::Stopped) {
            ASSERT_TRUE(testsupport::WaitFor([&] { return starter.Passes("P") >= 1; })) << what;
            m_control->Stop();
        }
        ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled) << what;
        ASSERT_TRUE(collected) << what;
        const int32_t expected = end == End::Finished  ? CZkBackupThread::kResultOk
                                 : end == End::Stopped ? CZkBackupThread::kResultCancelled
                                                       : CZkBackupThread::kResultFailed;
        EXPECT_EQ(starter.Outcome("P")->result, expected) << what;
        ASSERT_EQ(mapped.rfind(subvolume + "/.QuentoShadowCopy-", 0), 0u) << what << ": " << mapped;
        EXPECT_EQ(mapped.substr(mapped.size() - std::string("/ana/docs/").size()), "/ana/docs/") << mapped;
        EXPECT_EQ(readInSnapshot, "first draft") << what;
        const std::string snapshot = mapped.substr(0, mapped.size() - std::string("ana/docs/").size());
        EXPECT_FALSE(platform::vss::IsSubvolume(snapshot)) << what << ": the snapshot was deleted";
        EXPECT_FALSE(fs::exists(mapped)) << what;
    }
    ExpectLogged({"VSS - added root folder [" + root + "]", "VSS - SnapShot complete",
                  "VSS - Success mapping. To [" + subvolume + "/.QuentoShadowCopy-"},
                 "btrfs");
}
