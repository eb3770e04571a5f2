#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/ProgramTextTable.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using platform::Time;
using testsupport::WaitFor;

namespace {

class RunControlTest : public testsupport::MadridTimeTest {
protected:
    void SetUp() override {
        testsupport::MadridTimeTest::SetUp();
        m_dir.WriteFile("Projects/Docs/project.cfg", "");
        // The project's folder exists before the run control is made, so these tests use a held
        // folder; the link test also covers a folder that appears later.
        auto project = std::make_unique<CBkProject>(m_dir / "Projects/Docs", &m_owner);
        m_control = std::make_shared<CBkRunControl>(std::move(project), &m_starter);
    }
    void TearDown() override {
        // Released first, since a run blocked on `giveBack` could not end whatever the stop
        // request says.
        m_starter.giveBack.Set();
        if (m_control && m_control->IsRunning()) {
            m_control->Stop();
            platform::ThreadHandle run = m_control->GetRunHandle();
            // Takes back every outstanding suspension, be it the one from the start or one from a
            // pause. A run left with a single one would not reach the checkpoint where it sees the
            // stop, and the wait would time out.
            while (run.SuspendCount() > 0)
                run.Resume();
            EXPECT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
        }
    }

    std::string StatusFile(const char* name) const { return m_dir.ReadFile(std::string("Projects/Docs/") + name); }
    bool StatusFileExists(const char* name) const {
        return std::filesystem::exists(m_dir / (std::string("Projects/Docs/") + name));
    }
    std::string Log() {
        m_owner.log.Flush();
        return m_dir.ReadFile("backup.log");
    }
    // The entry a manual start uses, with its Id left at the default; the run then reports
    // schedule 0.
    static CBkScheduleItem Manual(projects::ScheduleBackup backupType = projects::ScheduleBackup::ProjectType) {
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        item.BackupType = backupType;
        return item;
    }
    // The first resume, which the run-control thread gives in the program.
    platform::ThreadHandle StartAndLetRun(const CBkScheduleItem& entry = Manual()) {
        m_control->Start(&entry, ExecutionType::Manual);
        // The handle is fetched before the resume, because the control forgets it when the run
        // ends and a quick run could be over by then.
        platform::ThreadHandle run = m_control->GetRunHandle();
        run.Resume();
        return run;
    }

    // The order counts: the owner opens its logs inside this folder, and the run control, declared
    // last, is destroyed while the starter and owner it points to still exist.
    testsupport::TempDir m_dir;
    testsupport::OwnerStandIn m_owner{m_dir.Path()};
    testsupport::StandInStarter m_starter;
    std::shared_ptr<CBkRunControl> m_control;
};

}  // namespace

TEST_F(RunControlTest, StatusFilesReadAndWriteTheGoldenContent) {
    const std::string golden = testsupport::FixturesDir() + "/tasks/";
    std::filesystem::copy_file(golden + "PrjStat.dat", m_dir / "Projects/Docs/PrjStat.dat");
    std::filesystem::copy_file(golden + "PrjErrState.dat", m_dir / "Projects/Docs/PrjErrState.dat");
    m_control->ReadPrjStat();
    m_control->ReadPrjErrState();
    const CBkRunControl::Status status = m_control->GetStatus();
    EXPECT_EQ(status.lastRun, Time::FromLocal(2009, 3, 5, 14, 7, 0));
    EXPECT_EQ(status.state, CBkRunControl::kCreated | CBkRunControl::kFailed);
    EXPECT_FALSE(m_control->GetStateEvent().IsSet()) << "reading changes the bits without telling anyone";

    // Written back from the values read, each file is the golden one again.
    std::filesystem::remove(m_dir / "Projects/Docs/PrjStat.dat");
    std::filesystem::remove(m_dir / "Projects/Docs/PrjErrState.dat");
    m_control->WritePrjStat();
    m_control->WritePrjErrState();
    // The golden files are copied into a second temporary folder so that both sides of the
    // comparison are read by the same function.
    testsupport::TempDir fixtures;
    std::filesystem::copy_file(golden + "PrjStat.dat", fixtures / "PrjStat.dat");
    std::filesystem::copy_file(golden + "PrjErrState.dat", fixtures / "PrjErrState.dat");
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjStatName), fixtures.ReadFile("PrjStat.dat"));
    // The stored time takes 19 characters, ten for the date, one space and eight for the clock, so
    // the comparison begins at the first semicolon and covers the two flags.
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName).substr(19), fixtures.ReadFile("PrjErrState.dat").substr(19))
        << "the error-state time is the one read: the empty time when the file was read before";
}

TEST_F(RunControlTest, StatusFilesAreReadLeniently) {
    // A missing and an empty file both mean no last run. Text after the time, whether ";x" or
    // spaces and a line end, is ignored.
    const struct {
        const char* prjStat;  // null: no file
        Time lastRun;
    } stats[] = {
        {nullptr, Time::Empty()},
        {"", Time::Empty()},
        {"05/03/2009 14:07:00;x", Time::FromLocal(2009, 3, 5, 14, 7, 0)},
        {"05/03/2009 14:07:00  \r\n", Time::FromLocal(2009, 3, 5, 14, 7, 0)},
    };
    for (const auto& c : stats) {
        std::filesystem::remove(m_dir / "Projects/Docs/PrjStat.dat");
        if (c.prjStat)
            m_dir.WriteFile("Projects/Docs/PrjStat.dat", c.prjStat);
        m_control->ReadPrjStat();
        EXPECT_EQ(m_control->GetStatus().lastRun, c.lastRun) << (c.prjStat ? c.prjStat : "(none)");
        EXPECT_TRUE(StatusFileExists(CBkRunControl::kPrjStatName)) << "a missing file is created empty";
    }

    // The failed field counts as set for "1", even with a space after it, but not for "yes". In
    // the last row it is 0, yet the running field says the program ended during a run, and that
    // alone makes the project failed.
    const struct {
        const char* errState;
        bool failed;
        bool endedDuringRun;
    } states[] = {
        {"01/01/2000 00:00:00;1;0", true, false},
        {"01/01/2000 00:00:00;0;0", false, false},
        {"01/01/2000 00:00:00;1 ;0", true, false},
        {"01/01/2000 00:00:00;yes;0", false, false},
        {"", false, false},
        {"01/01/2000 00:00:00;0;1", true, true},
    };
    for (const auto& c : states) {
        m_dir.WriteFile("Projects/Docs/PrjErrState.dat", c.errState);
        m_control->ReadPrjErrState();
        // The bit carries over from row to row, so the second row also proves that reading a 0
        // clears what the first one set.
        EXPECT_EQ((m_control->GetState() & CBkRunControl::kFailed) != 0, c.failed) << c.errState;
        EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName), c.errState) << "reading writes nothing";
    }
    // Only the last one says that the program ended during a run: one error line, counted once.
    const std::string log = Log();
    EXPECT_NE(log.find("#E#PRJ#Docs#" + common::GetProgramText(83)), std::string::npos) << log;
    // The first and the last match being the same position means the log holds exactly one error
    // line.
    EXPECT_EQ(log.find("#E#"), log.rfind("#E#"));
    EXPECT_EQ(m_owner.errors.Get(), 1);

    // A file that cannot be read (here a folder in its place) clears the failed bit.
    std::filesystem::remove(m_dir / "Projects/Docs/PrjErrState.dat");
    // The last row above left the failed bit set, so finding just the created bit afterwards shows
    // that the failed read cleared it.
    std::filesystem::create_directory(m_dir / "Projects/Docs/PrjErrState.dat");
    m_control->ReadPrjErrState();
    EXPECT_EQ(m_control->GetState(), CBkRunControl::kCreated);
}

// A link at a status file's name (to a file kept elsewhere, or leading nowhere) is the program's own
// file reached through a link: nothing is read through it, and neither a read nor a write replaces
// it or writes through it, whether the project's folder is held or, not there when the run control
// was made, reached by its path.
TEST_F(RunControlTest, AStatusFileIsNeitherReadNorWrittenThroughALink) {
    namespace fs = std::filesystem;
    const char* names[] = {CBkRunControl::kPrjStatName, CBkRunControl::kPrjErrStateName};
    for (const bool byPath : {false, true}) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(byPath ? "by path" : "held") + (dangling ? ", dangling" : ""));
            testsupport::TempDir dir;
            const std::string folder = dir / "Projects/Linked";
            const auto made = [&] {
                return std::make_shared<CBkRunControl>(std::make_unique<CBkProject>(folder, &m_owner), &m_starter);
            };
            // Made before its folder exists, the control has nothing to hold and must go by path.
            // In the other round it is made after the folder, further down.
            std::shared_ptr<CBkRunControl> control = byPath ? made() : nullptr;
            fs::create_directories(folder);
            if (!control)
                control = made();
            // Both targets hold values that would show if they were read: a last run in 2009 and a
            // set failed flag.
            dir.WriteFile("elsewhere/PrjStat.dat", "05/03/2009 14:07:00");
            dir.WriteFile("elsewhere/PrjErrState.dat", "01/01/2000 00:00:00;1;0");
            for (const char* name : names)
                fs::create_symlink(dir / ((dangling ? "nowhere/" : "elsewhere/") + std::string(name)),
                                   folder + "/" + name);

            control->ReadPrjStat();
            control->ReadPrjErrState();
            EXPECT_EQ(control->GetStatus().lastRun, Time::Empty());
            EXPECT_EQ(control->GetState() & CBkRunControl::kFailed, 0u);
            // Setting the failed bit is itself what makes the control write PrjErrState.dat;
            // PrjStat.dat needs the explicit call that follows.
            control->SetState(CBkRunControl::kFailed, 0);
            control->WritePrjStat();
            for (const char* name : names) {
                // Fatal if it fails, because reading the target of something that is no longer a
                // link would throw.
                ASSERT_TRUE(fs::is_symlink(folder + "/" + name)) << name;
                EXPECT_EQ(fs::read_symlink(folder + "/" + name),
                          dir / ((dangling ? "nowhere/" : "elsewhere/") + std::string(name)));
            }
            // A write that followed the dangling link would have had to make this folder.
            EXPECT_FALSE(fs::exists(dir / "nowhere"));
            EXPECT_EQ(dir.ReadFile("elsewhere/PrjStat.dat"), "05/03/2009 14:07:00");
            EXPECT_EQ(dir.ReadFile("elsewhere/PrjErrState.dat"), "01/01/2000 00:00:00;1;0");

            // Without the link, the same route writes the file.
            fs::remove(folder + "/" + CBkRunControl::kPrjStatName);
            control->WritePrjStat();
            // symlink_status() looks at the entry itself, so a link to a regular file would not
            // pass.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/" + CBkRunControl::kPrjStatName)));
        }
    }
}

TEST_F(RunControlTest, StateChangesSignalTheirEventsAndOnlyRunningAndFailedRewriteTheFile) {
    const uint32_t kRunning = CBkRunControl::kRunning, kFailed = CBkRunControl::kFailed;
    // Setting a bit that is already set, as the fifth step does with kRunning, counts as no
    // change: no running event and no file. The fourth step changes just the failed bit, so the
    // file is written but the running event stays quiet. The last one clears both bits and does
    // both. The time in the file is the empty time, since none was read before.
    const struct {
        uint32_t add, remove;
        bool runningEvent;
        const char* file;  // null: not written
    } steps[] = {
        {0, 0, false, nullptr},
        {CBkRunControl::kInitialising, 0, false, nullptr},
        {kRunning, 0, true, "01/01/2000 00:00:00;0;1"},
        {kFailed, CBkRunControl::kInitialising, false, "01/01/2000 00:00:00;1;1"},
        {kRunning, 0, false, nullptr},
        {0, kRunning | kFailed, true, "01/01/2000 00:00:00;0;0"},
    };
    int step = 0;
    for (const auto& s : steps) {
        // File and events are cleared before the call, so whatever is found afterwards was caused
        // by this step.
        std::filesystem::remove(m_dir / "Projects/Docs/PrjErrState.dat");
        m_control->GetStateEvent().ResetEvent();
        m_control->GetRunningEvent().ResetEvent();
        // The percentage differs in every step, 40 to 45, so a value left from an earlier step
        // would be noticed. The state event must be set even when no bit changes.
        m_control->SetState(s.add, s.remove, 40 + step, 7, 4096);
        EXPECT_TRUE(m_control->GetStateEvent().IsSet()) << step;
        EXPECT_EQ(m_control->GetRunningEvent().IsSet(), s.runningEvent) << step;
        EXPECT_EQ(StatusFileExists(CBkRunControl::kPrjErrStateName), s.file != nullptr) << step;
        if (s.file) {
            EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName), s.file) << step;
        }
        int percent = 0;
        int64_t files = 0, bytes = 0;
        m_control->GetState(&percent, &files, &bytes);
        EXPECT_EQ(percent, 40 + step);
        EXPECT_EQ(files, 7);
        EXPECT_EQ(bytes, 4096);
        ++step;
    }
}

TEST_F(RunControlTest, TryStartClaimsAnIdleProjectOnce) {
    // Reset so that the check below can show that a claim signals the running event but not the
    // state event.
    m_control->GetStateEvent().ResetEvent();
    EXPECT_TRUE(m_control->TryStart());
    EXPECT_EQ(m_control->GetState(), CBkRunControl::kCreated | CBkRunControl::kRunning | CBkRunControl::kStarting);
    EXPECT_TRUE(m_control->GetRunningEvent().IsSet());
    EXPECT_FALSE(m_control->GetStateEvent().IsSet());
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName), "01/01/2000 00:00:00;0;1");

    m_control->GetRunningEvent().ResetEvent();
    // The running bit is already set, so the second claim fails and must signal nothing.
    EXPECT_FALSE(m_control->TryStart());
    EXPECT_FALSE(m_control->GetRunningEvent().IsSet());
    // No run stands behind this claim to clear it. Left set, it would make TearDown stop and wait
    // for a run that does not exist.
    m_control->SetState(0, CBkRunControl::kRunning | CBkRunControl::kStarting);
}

// Threads that change the failed and running bits at once: the file always ends with the last state.
TEST_F(RunControlTest, TheErrorStateFileEndsWithTheLatestStateWhenThreadsRace) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i) {
                // Threads 0 and 2 toggle the running bit, 1 and 3 the failed bit, so both fields
                // of the file are contested, each by two threads.
                const uint32_t bit = (t % 2) ? CBkRunControl::kFailed : CBkRunControl::kRunning;
                if (i % 2)
                    m_control->SetState(0, bit);
                else
                    m_control->SetState(bit, 0);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread clears its bit in its last step, at i = 19, so whichever finishes last, both
    // bits end clear. The file agrees only if writes reach it in the order of the state changes.
    const uint32_t state = m_control->GetState();
    EXPECT_EQ(state, CBkRunControl::kCreated) << "every thread ends by clearing its bit";
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName), "01/01/2000 00:00:00;0;0");
}

TEST_F(RunControlTest, AManualStartRunsTheProjectOnACopyAndGivesItBackAtTheEnd) {
    // Failed beforehand, so that the start has something to clear.
    m_control->SetState(CBkRunControl::kFailed, 0);
    // Changed after the project was made: the value 9 can reach the project only if the start
    // fetches the owner's configuration again.
    m_owner.config.nLimitTaskAmount = 9;
    const Time before = Time::Now();
    platform::ThreadHandle run = StartAndLetRun(Manual(projects::ScheduleBackup::Full));
    ASSERT_TRUE(run.IsValid());
    // The run sets the initialising bit on its own thread, perhaps not yet at this point, so it is
    // masked out.
    EXPECT_EQ(m_control->GetState() & ~CBkRunControl::kInitialising, CBkRunControl::kCreated | CBkRunControl::kRunning)
        << "started: failed and starting bits cleared";
    EXPECT_EQ(m_control->GetProject()->GetConfig().nLimitTaskAmount, 9) << "the live configuration is taken";
    const CBkRunControl::Status status = m_control->GetStatus();
    EXPECT_GE(status.lastRun, before);
    EXPECT_TRUE(status.timesChanged);
    // PrjStat.dat is written at the start of the run, not at its end: the run is still going here.
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjStatName), status.lastRun.ToStoredText());

    const auto started = m_starter.StartedRuns();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].project, "Docs");
    EXPECT_EQ(started[0].executionType, ExecutionType::Manual);
    EXPECT_EQ(started[0].scheduleId, 0);
    EXPECT_TRUE(started[0].fullBackup);

    {
        const CBkScheduleItem entry = Manual();
        m_control->Start(&entry, ExecutionType::Manual);
    }
    EXPECT_EQ(m_starter.StartedRuns().size(), 1u) << "a running project is not started twice";

    m_starter.finish.Set();
    ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    EXPECT_FALSE(m_control->IsRunning());
    // Once its thread is done, the run has told the control, which no longer hands out a handle.
    EXPECT_FALSE(m_control->GetRunHandle().IsValid());
    // The event stays set until reset, and a second run would otherwise end before its first pass.
    m_starter.finish.ResetEvent();
    platform::ThreadHandle second = StartAndLetRun();
    EXPECT_TRUE(second.IsValid()) << "the start semaphore was given back";
    EXPECT_NE(Log().find("#N#PRJ#Docs#Project started"), std::string::npos);
}

TEST_F(RunControlTest, PauseHoldsTheRunAtItsCheckpointUntilStartResumesIt) {
    platform::ThreadHandle run = StartAndLetRun();
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    m_control->Pause();
    m_control->Pause();
    // Counts one suspension, not two; a second would keep the run held after the single resume
    // that Start() gives below.
    EXPECT_EQ(run.SuspendCount(), 1) << "a second pause does nothing";
    EXPECT_TRUE(m_control->GetState() & CBkRunControl::kPaused);
    // A pause takes hold at the run's next checkpoint, so the count of passes is read only once
    // the run is really held.
    ASSERT_TRUE(WaitFor([&] { return run.IsHeld(); }));
    const int passes = m_starter.passes;
    // A run that was still going sleeps 200 microseconds between passes, so 20 milliseconds would
    // leave room for many of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_starter.passes, passes) << "held: no pass while paused";

    {
        const CBkScheduleItem entry = Manual();
        // For a paused project a start means resume: the run continues with its own handle and the
        // starter is not asked again.
        m_control->Start(&entry, ExecutionType::Manual);
    }
    EXPECT_FALSE(m_control->GetState() & CBkRunControl::kPaused);
    EXPECT_TRUE(WaitFor([&] { return m_starter.passes > passes; }));
    EXPECT_EQ(m_starter.StartedRuns().size(), 1u) << "a resume, not a second run";
    const std::string log = Log();
    EXPECT_NE(log.find("#N#PRJ#Docs#Pause\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("#N#PRJ#Docs#Resume\r\n"), std::string::npos) << log;
}

TEST_F(RunControlTest, StopAsksAndReturnsAndTheRunEndsAtItsNextCheckpoint) {
    for (const bool paused : {false, true}) {
        platform::ThreadHandle run = StartAndLetRun();
        ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
        if (paused) {
            m_control->Pause();
            ASSERT_TRUE(WaitFor([&] { return run.IsHeld(); }));
        }
        // A held run cannot reach the checkpoint where it would see the request, so Stop() must
        // also end the pause.
        m_control->Stop();
        EXPECT_FALSE(m_control->GetState() & CBkRunControl::kPaused) << paused;
        ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled) << paused;
        EXPECT_EQ(m_control->GetState() & CBkRunControl::kRunning, 0u);
        EXPECT_FALSE(m_control->GetRunHandle().IsValid());
        // Reset for the second round, where the wait for a first pass would otherwise be met by
        // the count of the run before.
        m_starter.passes = 0;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("#N#PRJ#Docs#Try stop executed project\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("#N#PRJ#Docs#Try stop paused project\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("#N#PRJ#Docs#Success stop project\r\n"), std::string::npos) << log;
    m_control->Stop();
    EXPECT_EQ(Log(), log) << "stopping an idle project does nothing";
}

TEST_F(RunControlTest, AStopThatDoesNotEndTheRunInTimeIsLoggedOnceAndTheRunKeepsTheProject) {
    const CBkScheduleItem entry = Manual();
    m_control->Start(&entry, ExecutionType::Manual);  // never given its first resume: it cannot see the stop
    platform::ThreadHandle run = m_control->GetRunHandle();
    m_control->Stop();
    // CheckStop() is given the time, so the limit is tested without waiting: nothing is logged at
    // 10 minutes, the failure is logged at 11, and the check at 12 adds no second line.
    const auto now = std::chrono::steady_clock::now();
    m_control->CheckStop(now + std::chrono::minutes(10));
    EXPECT_EQ(Log().find("Failed stop project"), std::string::npos) << "not yet overdue";
    m_control->CheckStop(now + std::chrono::minutes(11));
    m_control->CheckStop(now + std::chrono::minutes(12));
    std::string log = Log();
    EXPECT_NE(log.find("#E#PRJ#Docs#Failed stop project\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed stop project"), log.rfind("Failed stop project"));
    EXPECT_EQ(m_owner.errors.Get(), 1);
    EXPECT_TRUE(m_control->IsRunning()) << "the run still holds the project";
    // Overdue is not the same as over: the project is still taken, so no second run may be made.
    m_control->Start(&entry, ExecutionType::Manual);
    EXPECT_EQ(m_starter.StartedRuns().size(), 1u);

    // The stop request is still pending, so the run ends at its first checkpoint once it can move,
    // and the success is logged even after the failure.
    run.Resume();
    ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    EXPECT_NE(Log().find("#N#PRJ#Docs#Success stop project"), std::string::npos);
}

TEST_F(RunControlTest, AStartWhileThePreviousRunStillHoldsTheProjectLeavesItIdleWithAWarning) {
    for (const projects::ScheduleKind kind : {projects::ScheduleKind::ManualStart, projects::ScheduleKind::Weekly}) {
        // Together these two make the run finish at once, clear its running bit and then block
        // before giving back the start semaphore. The project looks idle while it is still held.
        m_starter.giveBack.ResetEvent();
        m_starter.finish.Set();
        platform::ThreadHandle run = StartAndLetRun();
        ASSERT_TRUE(WaitFor([&] { return !m_control->IsRunning(); }));
        CBkScheduleItem entry;
        entry.Kind = kind;
        entry.Id = kind == projects::ScheduleKind::Weekly ? 5 : 0;
        m_control->Start(&entry,
                         kind == projects::ScheduleKind::Weekly ? ExecutionType::Scheduled : ExecutionType::Manual);
        // The refused start had claimed the project, so it has to take back both the running and
        // the starting bit.
        EXPECT_EQ(m_control->GetState() & (CBkRunControl::kRunning | CBkRunControl::kStarting), 0u);
        m_starter.giveBack.Set();
        ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled);
    }
    // One run per round, from StartAndLetRun(); the refused starts did not reach the starter.
    EXPECT_EQ(m_starter.StartedRuns().size(), 2u);
    const std::string log = Log();
    // The two rounds differ in their text: a manual start is marked "(Manual)", a scheduled one is
    // not.
    EXPECT_NE(log.find("#W#PRJ#Docs#Project not started (Manual)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("#W#PRJ#Docs#Project not started\r\n"), std::string::npos) << log;
}

TEST_F(RunControlTest, AStartWhoseRunCannotBeCreatedFailsAndFreesTheProject) {
    // Works once: the starter clears the flag as it fails, so the start at the end of the test
    // goes through.
    m_starter.failNext = true;
    {
        const CBkScheduleItem entry = Manual();
        m_control->Start(&entry, ExecutionType::Manual);
    }
    EXPECT_EQ(m_control->GetState(), CBkRunControl::kCreated | CBkRunControl::kFailed);
    EXPECT_NE(Log().find("#E#PRJ#Docs#Project FAILED\r\n"), std::string::npos);
    EXPECT_EQ(m_owner.errors.Get(), 1);
    EXPECT_EQ(StatusFile(CBkRunControl::kPrjErrStateName), "01/01/2000 00:00:00;1;0");

    // A start without an entry on an idle project changes nothing, not even the failed bit left by
    // the start before.
    m_control->Start(nullptr, ExecutionType::None);
    EXPECT_EQ(m_control->GetState(), CBkRunControl::kCreated | CBkRunControl::kFailed)
        << "without an entry only a paused run is resumed";
    EXPECT_TRUE(StartAndLetRun().IsValid()) << "the start semaphore was given back";
}

// The owner (the project manager, whose run-control thread gives the first resume) hears of every
// run made, once, when the run can be resumed; of no other start.
TEST_F(RunControlTest, TheOwnerHearsOfEachRunMadeWhenItCanBeResumed) {
    // `before` brings the project into the state to be tested while no callback is set, so runs it
    // makes itself are not counted.
    struct Case {
        const char* what;
        std::function<void()> before;  // untold
        bool makesARun;
    };
    const std::vector<Case> cases = {
        {"a start of an idle project", [] {}, true},
        {"a start whose run cannot be made", [&] { m_starter.failNext = true; }, false},
        {"a start of a running project", [&] { StartAndLetRun(); }, false},
        {"a start of a paused project (a resume)",
         [&] {
             StartAndLetRun();
             m_control->Pause();
         },
         false},
        {"a start while the previous run still holds the project",
         [&] {
             // Must come before the run starts: with `finish` set it could otherwise give the
             // project back before the tested start is made.
             m_starter.giveBack.ResetEvent();
             m_starter.finish.Set();
             StartAndLetRun();
             ASSERT_TRUE(WaitFor([&] { return !m_control->IsRunning(); }));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left `finish` set, and one may have reset `giveBack`, so both are put
        // back before the next state is built.
        m_starter.finish.ResetEvent();
        m_starter.giveBack.Set();
        c.before();
        int told = 0;
        CBkRunControl::RunView view = CBkRunControl::RunView::NoRun;
        platform::ThreadHandle toldRun;
        m_owner.runCreated = [&] {
            ++told;
            // Looked at from inside the callback, because what counts is whether the run can be
            // resumed at the very moment the owner hears of it.
            view = m_control->ViewRun(nullptr, &toldRun);
        };
        const CBkScheduleItem entry = Manual();
        m_control->Start(&entry, ExecutionType::Manual);
        // Cleared before this round ends, since the callback refers to locals of the round.
        m_owner.runCreated = nullptr;
        EXPECT_EQ(told, c.makesARun ? 1 : 0);
        if (c.makesARun) {
            EXPECT_EQ(view, CBkRunControl::RunView::Running) << "told before the run could be resumed";
            // The one suspension is the run's initial one; the test lifts it here in place of the
            // run-control thread.
            EXPECT_EQ(toldRun.SuspendCount(), 1) << "the run waits for its first resume";
            toldRun.Resume();
        }
        // Back to idle for the next case.
        m_starter.giveBack.Set();
        m_starter.finish.Set();
        platform::ThreadHandle run = m_control->GetRunHandle();
        while (run.SuspendCount() > 0)
            run.Resume();
        // An idle state is not enough: the running bit is cleared before the run gives the project
        // back, so the thread must have finished too before the next case.
        ASSERT_TRUE(WaitFor([&] { return !m_control->IsRunning() && run.IsFinished(); }));
    }
}
