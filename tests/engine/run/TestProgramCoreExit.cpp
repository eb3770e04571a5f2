#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "common/ProgramTextTable.h"
#include "engine/program/ProgramCore.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// A program whose one run never ends: asked to stop, it goes on. The program gets one bounded wait
// for it, names it in the log and ends, without destroying what the run still uses.
void RunAProgramWhoseRunDoesNotStop(const std::string& home) {
    engine::ProgramCore core;
    core.OpenHome(home);
    core.OpenLogs("/usr/bin/quentobackup", "Linux");
    auto starter = std::make_unique<testsupport::StandInStarter>();
    testsupport::StandInStarter& runs = *starter;
    runs.giveBack.ResetEvent();
    {
        CBkProject project(home + "/Projects/Stuck");
        if (!project.Save())
            std::_Exit(10);
    }
    core.StartProjects(std::move(starter));
    const std::shared_ptr<CBkRunControl> control = core.ProjectManager()->FindByName("Stuck");
    if (!control)
        std::_Exit(11);
    CBkScheduleItem entry;
    entry.Kind = projects::ScheduleKind::ManualStart;
    control->Start(&entry, ExecutionType::Manual);
    if (!testsupport::WaitFor([&] { return runs.passes > 0; }))
        std::_Exit(12);
    if (core.StopRuns(std::chrono::milliseconds(100)))
        std::_Exit(13);
    core.Close();
    std::_Exit(14);  // Close must not return
}

}  // namespace

TEST(ProgramExit, RunsThatDoNotStopGetOneBoundedWaitAndTheProgramEnds) {
    testsupport::TempDir dir;
    const std::string home = dir / "home";
    testsupport::EnvGuard homeGuard("QUENTOBACKUP_HOME", home);
    EXPECT_EXIT(RunAProgramWhoseRunDoesNotStop(home), ::testing::ExitedWithCode(engine::ProgramCore::kExitRunsLeft), "");
    const std::string log = dir.ReadFile("home/backup.log");
    EXPECT_NE(log.find("#E#PRJ#Stuck#Failed stop project"), std::string::npos) << log;
    EXPECT_NE(log.find("#E#The program ends while backups are still working"), std::string::npos) << log;
    EXPECT_NE(log.find(common::GetProgramText(81)), std::string::npos) << "the log was closed with its end lines";
}
