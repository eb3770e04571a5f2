// Every failure of the shadow-copy library's steps is logged with its step and the run goes on
// reading live files (one run per step on a loop-mounted volume: slow).

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/run/ShadowCopyRunTest.h"
#include "tests/engine/shadowcopy/ShadowCopyLibraries.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using testsupport::RunOutcome;
using testsupport::ShadowCopyRunTest;
using testsupport::StandInRun;
using testsupport::StandInShadowCopy;
namespace fs = std::filesystem;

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
        int errors = 1;
        int warnings = 0;
    } cases[] = {
        {0, 0,
         {"D#VSS (Volume Shadow Copy Service) - Enabled", "VSS - SnapShot started", "VSS - added root folder [" + root + "]",
          "VSS - SnapShot complete", "VSS - Success mapping. From [" + root + "]",
          "VSS - Success mapping. To [/standin/device-1/docs/]"},
         "/standin/device-1/docs/", 0},
        {StandInShadowCopy::kFailCreate, 0, {"E#VSS: Cannot initialize SnapShot. HResult=0, Error(0)="}, ""},
        {20, 12, {"VSS: Cannot start SnapShot. HResult=c, Error(20)=Cannot open a snapshot set"}, ""},
        {22, 5, {"VSS: Cannot start SnapShot. HResult=5, Error(22)=Cannot start the snapshot set"}, ""},
        {23, 5,
         {"VSS - failed add root folder. HResult=5, Error(23)=Cannot add the volume to the snapshot set, [" + root + "]",
          "W#VSS - SnapShot empty"},
         "", 1, 1},
        // Not supported for this user (a btrfs volume an ordinary user may not delete snapshots
        // in): read live like ext4, and no trouble to report.
        {23, 95, {"N#VSS - no snapshots possible on ext4 [" + root + "]: files read directly"}, "", 0},
        {24, 30, {"VSS - SnapShot failed. HResult=1e, Error(24)=Cannot take the snapshots"}, ""},
        {42, 5, {"VSS - SnapShot failed. HResult=5, Error(42)=Cannot prepare the writers for the backup"}, ""},
        {-1, 0, {"VSS - SnapShot failed. HResult=0, Error(-1)=Unexpected failure in the shadow-copy library"}, ""},
        {28, 2,
         {"VSS - SnapShot complete",
          "E#VSS - Failed mapping. HResult=2, Error(28)=Cannot find the snapshot, Folder [" + root + "]"},
         ""},
    };
    for (const auto& c : cases) {
        const std::string what = "step " + std::to_string(c.step) + " error " + std::to_string(c.error);
        library.Reset();
        library.FailAt(c.step, c.error);
        std::string mappedInCollect = "collect never ran";
        starter.collect = [&](StandInRun& run) { mappedInCollect = run.MappedPath(0); };
        const size_t from = Log().size();
        const RunOutcome outcome = Run();
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk) << what;
        EXPECT_EQ(mappedInCollect, c.mapped) << what;
        ExpectLogged(c.lines, what, from);
        EXPECT_EQ(outcome.errors, c.errors) << what;
        EXPECT_EQ(outcome.warnings, c.warnings) << what;
        EXPECT_EQ(library.Count("Live"), 0) << what << ": the run freed the library's object";
        EXPECT_EQ(library.Count("SetsDeleted"), c.step == 0 || c.step == 28 ? 1 : 0) << what;
    }
}
