#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/ProgramTextTable.h"
#include "common/ScrambleKey.h"
#include "engine/program/ProgramCore.h"
#include "engine/program/ProgramServices.h"
#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreRequestBuilder.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "tests/engine/archives/SilentArchive.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// A program whose one run never ends: asked to stop, it goes on. The program gets one bounded wait
// for it, names it in the log and ends, without destroying what the run still uses.
void RunAProgramWhoseRunDoesNotStop(const std::string& home) {
    engine::ProgramCore core;
    if (!core.OpenHome(home))
        std::_Exit(12);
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

// A restore of `archive` over the program's services, started as the restore window starts one;
// invalid when its thread could not be made.
platform::ThreadHandle StartRestore(engine::ProgramCore& core, const std::string& archive) {
    engine::RestoreRequest request = engine::RestoreRequestBuilder::ForArchiveFile(archive).Request();
    auto* restore = new platform::FinalThread<CZkBkDiskReadThread>(core.ProjectManager(), core.ArchiveIndex(),
                                                                   std::move(request));
    restore->SetAutoDelete(true);
    if (!restore->Create()) {
        delete restore;
        return {};
    }
    platform::ThreadHandle handle = restore->Handle();
    engine::ProgramServices(core).TrackRestore(handle);
    handle.Resume();
    return handle;
}

// Not an archive: a restore of it fails once its first read answers, and goes to its end.
std::string WriteNoArchive(const std::string& home) {
    const std::string archive = home + "/Backup/Docs/Docs_f12-13-2026_10#00#00.zip";
    std::filesystem::create_directories(home + "/Backup/Docs");
    std::ofstream(archive) << std::string(4096, 'x');
    return archive;
}

// A program whose restore waits in a read of its archive that does not answer (a share gone silent):
// asked to stop, it cannot. It gets the runs' bounded wait and the program ends without destroying
// the manager and the index it still uses. Were they destroyed, the answer would wake it into freed
// memory: its end lets the project's archives go in the index and logs through the manager.
void RunAProgramWhoseRestoreDoesNotStop(const std::string& home, const std::string& archive) {
    ziptest::SilentArchive silent(archive);
    engine::ProgramCore core;
    if (!core.OpenHome(home))
        std::_Exit(22);
    core.OpenLogs("/usr/bin/quentobackup", "Linux");
    core.StartProjects();
    silent.Arm();
    platform::ThreadHandle handle = StartRestore(core, archive);
    if (!handle.IsValid())
        std::_Exit(20);
    if (!testsupport::WaitFor([&silent] { return silent.Waiting(); }))
        std::_Exit(21);
    // as the main window ends, whatever StopRuns says
    core.StopRuns(std::chrono::milliseconds(100));
    core.Close();
    // Close must not return; had it, the restore now wakes over what it freed
    silent.Answer();
    handle.Wait();
    std::_Exit(23);
}

// A program home of its own, the program's home by the environment too.
class ProgramExit : public testing::Test {
protected:
    testsupport::TempDir dir;
    const std::string home = dir / "home";
    const testsupport::EnvGuard homeGuard{"QUENTOBACKUP_HOME", home};
};

}  // namespace

TEST_F(ProgramExit, RunsThatDoNotStopGetOneBoundedWaitAndTheProgramEnds) {
    EXPECT_EXIT(RunAProgramWhoseRunDoesNotStop(home), ::testing::ExitedWithCode(engine::ProgramCore::kExitRunsLeft), "");
    const std::string log = dir.ReadFile("home/backup.log");
    EXPECT_NE(log.find("#E#PRJ#Stuck#Failed stop project"), std::string::npos) << log;
    EXPECT_NE(log.find("#E#El programa termina con copias de seguridad aún en curso"), std::string::npos) << log;
    EXPECT_NE(log.find(common::GetProgramText(81)), std::string::npos) << "the log was closed with its end lines";
}

TEST_F(ProgramExit, ARestoreThatDoesNotStopIsLeftWhatItUses) {
    EXPECT_EXIT(RunAProgramWhoseRestoreDoesNotStop(home, WriteNoArchive(home)),
                ::testing::ExitedWithCode(engine::ProgramCore::kExitRunsLeft), "");
    const std::string log = dir.ReadFile("home/backup.log");
    EXPECT_NE(log.find("#E#El programa termina con una restauración aún en curso"), std::string::npos) << log;
    EXPECT_NE(log.find(common::GetProgramText(81)), std::string::npos) << "the log was closed with its end lines";
}

// A restore that has ended by the exit holds nothing: the program ends as usual.
TEST_F(ProgramExit, ARestoreThatEndedLetsTheProgramEnd) {
    const std::string archive = WriteNoArchive(home);
    {
        engine::ProgramCore core;
        ASSERT_TRUE(core.OpenHome(home));
        core.OpenLogs("/usr/bin/quentobackup", "Linux");
        core.StartProjects();
        platform::ThreadHandle restore = StartRestore(core, archive);
        ASSERT_TRUE(restore.IsValid());
        EXPECT_EQ(restore.Wait(), platform::WaitResult::Signalled);
        EXPECT_TRUE(core.StopRuns(std::chrono::milliseconds(100)));
        core.Close();
    }
    const std::string log = dir.ReadFile("home/backup.log");
    EXPECT_NE(log.find("Restauración fallida"), std::string::npos) << log;
    EXPECT_EQ(log.find("still working"), std::string::npos) << log;
}

// An archive job left running holds the index, and its lock while a silent share keeps its scan
// waiting: the exit ends without waiting for that lock, and the index lives on with the job.
TEST_F(ProgramExit, AJobHoldingTheIndexsLockDoesNotHoldTheExit) {
    engine::ProgramCore core;
    ASSERT_TRUE(core.OpenHome(home));
    core.OpenLogs("/usr/bin/quentobackup", "Linux");
    core.StartProjects();
    std::shared_ptr<CBkArchiveIndex> held = core.SharedArchiveIndex();
    std::mutex gate;
    std::unique_lock release(gate);
    std::atomic<bool> scanning{false};
    std::thread job([&] {
        const std::lock_guard scan(held->GetLock());
        scanning = true;
        const std::lock_guard waiting(gate);  // the share answers once the test lets it
    });
    ASSERT_TRUE(testsupport::WaitFor([&] { return scanning.load(); }));
    EXPECT_TRUE(core.StopRuns(std::chrono::milliseconds(100)));
    std::atomic<bool> closed{false};
    std::thread ending([&] {
        core.Close();
        closed = true;
    });
    EXPECT_TRUE(testsupport::WaitFor([&] { return closed.load(); })) << "the exit waited for the job's lock";
    release.unlock();
    job.join();
    ending.join();
    EXPECT_EQ(held.use_count(), 1) << "the job holds the index alone";
}

// A key file in the program's folder that cannot be read leaves the program without its key; the
// start says so on its standard error as it says every other refusal of its folder there, in
// Spanish: the key file's path and why, the system's reason too, no English words of the layers.
TEST_F(ProgramExit, AKeyFileThatCannotBeReadIsToldInSpanishAtTheStart) {
    const struct {
        const char* name;
        std::function<void(const std::string& key)> damage;
    } cases[] = {
        {"not digits", [](const std::string& key) { std::ofstream(key) << "not a table"; }},
        {"a folder", [](const std::string& key) { std::filesystem::create_directories(key); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        std::filesystem::permissions(home, std::filesystem::perms::owner_all);
        c.damage(home + "/" + ScrambleKey::kFileName);
        std::string said;
        {
            engine::ProgramCore core;
            testing::internal::CaptureStderr();
            const bool opened = static_cast<bool>(core.OpenHome(home));
            said = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(opened);
            core.Close();
        }
        ScrambleKey::SetCurrent({});
        const std::string key = home + "/" + ScrambleKey::kFileName;
        const size_t at = said.find(key);
        ASSERT_NE(at, std::string::npos) << said;
        said.erase(at, key.size());  // the path's names are not words
        EXPECT_EQ(testsupport::EnglishWordsIn(said), std::set<std::string>{}) << said;
    }
}
