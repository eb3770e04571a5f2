#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "platform/vss/Snapshots.h"
#include "projects/project/CBkRootItem.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/engine/shadowcopy/ShadowCopyLibraries.h"
#include "tests/support/LoopMount.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using testsupport::RunOutcome;
using testsupport::RunProgram;
using testsupport::StandInRun;
using testsupport::StandInShadowCopy;
namespace fs = std::filesystem;

namespace {

// Runs of one project that reads open files, with stand-in collect stages, and the loader the
// test installs for them.
class ShadowCopyRunTest : public testsupport::StandInRunTest {
protected:
    void TearDown() override {
        StandInRunTest::TearDown();
        engine::InstallShadowCopyLoader(nullptr);
    }

    void AddProject(const std::vector<std::string>& roots) {
        m_control = RunHome::AddProject("P", [&](CBkProject& project) {
            project.bEnableLocked = true;
            for (const std::string& path : roots) {
                auto root = std::make_unique<CBkRootItem>(&project);
                ASSERT_TRUE(root->SetRootPath(path));
                project.AddRoot(std::move(root));
            }
        });
    }
    platform::ThreadHandle Start() {
        starter.Forget("P");
        return RunHome::Start(*m_control);
    }
    RunOutcome Run() { return RunToEnd(*m_control); }
    // The lines in the order logged since `from`; "W#text" is a line of that level, a plain text
    // one of any level.
    void ExpectLogged(const std::vector<std::string>& lines, const std::string& what, size_t from = 0) {
        const std::string log = Log();
        size_t at = from;
        for (const std::string& line : lines) {
            // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            const std::string wanted = line.size() > 2 && line[1] == '#'
                                           ? "#" + line.substr(0, 1) + "#PRJ#P#" + line.substr(2)
                                           : "#PRJ#P#" + line;
#pragma GCC diagnostic pop
            const size_t found = log.find(wanted, at);
            ASSERT_NE(found, std::string::npos) << what << ": " << line << "\n" << log;
            at = found;
        }
    }

    std::shared_ptr<CBkRunControl> m_control;
};

}  // namespace

// Every failure of the library is logged with its step and the run goes on, reading live files.
TEST_F(ShadowCopyRunTest, EachStepsFailureIsLoggedAndTheRunGoesOnLive) {
    testsupport::LoopMount ext4(dir, dir / "ext4", "QB_EXT4");
    if (!ext4.Skip().empty())
        GTEST_SKIP() << ext4.Skip();
    fs::create_directories(ext4.MountPoint() + "/docs");
    const std::string root = ext4.MountPoint() + "/docs/";
    StandInShadowCopy library({"ext4"});  // the stand-in takes "snapshots" of ext4 volumes
    engine::InstallShadowCopyLoader(library.loader);
    AddProject({root});

    const struct {
        int step;
        int32_t error;
        std::vector<std::string> lines;
        std::string mapped;
    } cases[] = {
        {0, 0,
         {"D#VSS (Volume Shadow Copy Service) - Enabled", "VSS - SnapShot started", "VSS - added root folder [" + root + "]",
          "VSS - SnapShot complete", "VSS - Success mapping. From [" + root + "]",
          "VSS - Success mapping. To [/standin/device-1/docs/]"},
         "/standin/device-1/docs/"},
        {StandInShadowCopy::kFailCreate, 0, {"E#VSS: Cannot initialize SnapShot. HResult=0, Error(0)="}, ""},
        {20, 12, {"VSS: Cannot start SnapShot. HResult=c, Error(20)=Cannot open a snapshot set"}, ""},
        {22, 5, {"VSS: Cannot start SnapShot. HResult=5, Error(22)=Cannot start the snapshot set"}, ""},
        {23, 95,
         {"VSS - failed add root folder. HResult=5f, Error(23)=Cannot add the volume to the snapshot set, [" + root + "]",
          "W#VSS - SnapShot empty"},
         ""},
        {24, 30, {"VSS - SnapShot failed. HResult=1e, Error(24)=Cannot take the snapshots"}, ""},
        {42, 5, {"VSS - SnapShot failed. HResult=5, Error(42)=Cannot prepare the writers for the backup"}, ""},
        {-1, 0, {"VSS - SnapShot failed. HResult=0, Error(-1)=Unexpected failure in the shadow-copy library"}, ""},
        {28, 2,
         {"VSS - SnapShot complete",
          "E#VSS - Failed mapping. HResult=2, Error(28)=Cannot find the snapshot, Folder [" + root + "]"},
         ""},
    };
    for (const auto& c : cases) {
        const std::string what = "step " + std::to_string(c.step);
        library.Reset();
        library.FailAt(c.step, c.error);
        std::string mappedInCollect = "collect never ran";
        starter.collect = [&](StandInRun& run) { mappedInCollect = run.MappedPath(0); };
        const size_t from = Log().size();
        const RunOutcome outcome = Run();
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk) << what;
        EXPECT_EQ(mappedInCollect, c.mapped) << what;
        ExpectLogged(c.lines, what, from);
        EXPECT_EQ(outcome.errors, c.step == 0 ? 0 : 1) << what;
        EXPECT_EQ(library.Count("Live"), 0) << what << ": the run freed the library's object";
        EXPECT_EQ(library.Count("SetsDeleted"), c.step == 0 || c.step == 28 ? 1 : 0) << what;
    }
}

// A file system that cannot take snapshots is said so, and its roots are read live; a root that
// is gone is an error.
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
    AddProject({ext4.MountPoint() + "/", ram + "/", ext4.MountPoint() + "/gone/"});

    std::string mapped = "collect never ran";
    starter.collect = [&](StandInRun& run) { mapped = run.MappedPath(0) + run.MappedPath(1); };
    const RunOutcome outcome = Run();
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(mapped, "");
    ExpectLogged({"VSS - SnapShot started", "D#VSS - not supported on ext4 [" + ext4.MountPoint() + "/]",
                  "D#VSS - not supported on tmpfs [" + ram + "/]",
                  "E#Cannot open root folder [" + ext4.MountPoint() + "/gone/]", "W#VSS - SnapShot empty"},
                 "ext4 and tmpfs");
    EXPECT_EQ(outcome.errors, 1);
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
