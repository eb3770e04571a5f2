/*
 * Starts backup threads through their run controls and checks from outside what they leave behind:
 * result, state bits, log text, task slots, critical resources and temporary files. A typical test
 * adds a project, starts its control, waits with Working until the run is busy, then lets it end
 * with starter.Finish and collects the outcome with WaitForEnd. Before a project name is used for
 * another counted run, Forget drops what the starter kept of the earlier one. The log keeps
 * growing through a test, so a repeated line is told from the first by its position. The last test
 * starts no run and works on files alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "engine/run/ArchiveFiles.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "tests/engine/run/StandInRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using testsupport::RunOutcome;
using testsupport::StandInRun;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

class BackupRunTest : public testsupport::StandInRunTest {
protected:
    // With openFiles set, the project's run asks for the critical resource that is logged as VSS,
    // so two such runs exclude each other. The call names RunHome because this overload hides the
    // base one and takes no callback itself.
    std::shared_ptr<CBkRunControl> AddProject(const std::string& name, bool openFiles = false) {
        return RunHome::AddProject(name, [&](CBkProject& project) { project.bEnableLocked = openFiles; });
    }
};

}  // namespace

// Follows one manual full run from start to finish, then starts the same project as a scheduled
// incremental run, which works only if the first run gave the project back.
TEST_F(BackupRunTest, ARunGoesThroughItsStagesAndGivesTheProjectBack) {
    auto control = AddProject("Docs");
    // Schedule 0 makes this a manual run and true asks for a full backup; the log lines checked
    // below show both.
    platform::ThreadHandle run = Start(*control, 0, true);
    ASSERT_TRUE(run.IsValid());
    ASSERT_TRUE(Working("Docs")) << "the run-control thread gave the run its first resume";
    // The bit is still set here because the stages are held at work until Finish is called.
    EXPECT_TRUE(control->GetState() & CBkRunControl::kInitialising);
    starter.Finish("Docs");
    const RunOutcome outcome = WaitForEnd(run, "Docs");
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(outcome.errors + outcome.warnings, 0);
    // Starts at 0 so that the 100 checked below can only come from GetState.
    int percent = 0;
    EXPECT_EQ(control->GetState(&percent) & CBkRunControl::kRunning, 0u);
    EXPECT_EQ(percent, 100);
    EXPECT_FALSE(control->GetRunHandle().IsValid());

    const std::string log = Log();
    // Each search starts where the previous line was found, so the loop proves the order of the
    // lines as well as their presence.
    size_t at = 0;
    for (const char* line : {"#N#PRJ#Docs#Project started", "#N#PRJ#Docs#Thread start - OK", "#N#PRJ#Docs#Backup type: FULL",
                             "#N#PRJ#Docs#SchID=0", "#N#PRJ#Docs#Execution type: Manual"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_FALSE(outcome.unattendedPrompter) << "a manual run asks the user";

    // Forget comes first, or it would also drop the new permission to finish. With Finish given
    // before the start, the second run needs no wait in between.
    starter.Forget("Docs");
    starter.Finish("Docs");
    // The schedule number is logged in lower-case hexadecimal without a prefix: 0x1A2B, which is
    // 6699, appears as SchID=1a2b. Being other than 0, it also makes the run a scheduled one, and
    // leaving out the third argument makes it incremental.
    EXPECT_EQ(WaitForEnd(Start(*control, 0x1A2B), "Docs").result, 0) << "the project could start again";
    EXPECT_TRUE(Logged("#N#PRJ#Docs#Backup type: INC"));
    EXPECT_TRUE(Logged("#N#PRJ#Docs#SchID=1a2b"));
    EXPECT_TRUE(Logged("#N#PRJ#Docs#Execution type: Scheduled"));
    EXPECT_TRUE(starter.Outcome("Docs")->unattendedPrompter) << "a scheduled run never waits for a click";
}

// Pausing holds the thread itself, and resuming goes on with the same run: the pass count
// continues from where it stood.
TEST_F(BackupRunTest, APausedRunIsHeldAtItsCheckpointUntilResumed) {
    auto control = AddProject("Docs");
    platform::ThreadHandle run = Start(*control);
    ASSERT_TRUE(Working("Docs"));
    control->Pause();
    // Pause is a request that the run obeys at its next checkpoint. Reading the passes before the
    // thread is held could miss one that was still under way.
    ASSERT_TRUE(WaitFor([&] { return run.IsHeld(); }));
    const int passes = starter.Passes("Docs");
    // Longer than a throttling period: the run-control thread's resumes must not let it go.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(starter.Passes("Docs"), passes);
    // On a paused project, Start with ExecutionType::None resumes the run that is held and does
    // not begin another.
    control->Start(nullptr, ExecutionType::None);
    // Asks for one pass more than before the pause, since the earlier passes alone would already
    // satisfy a plain Working.
    EXPECT_TRUE(Working("Docs", passes + 1));
}

// Whether it works or is paused, a stopped run ends at its next cancel test, deletes its temporary
// files and gives back the project and its task slot.
TEST_F(BackupRunTest, AStoppedRunEndsAtItsNextCheckpointAndLeavesNothingBehind) {
    // With a single slot, a slot kept by the first round would leave the second round's run
    // waiting, and its Working check would fail.
    config.bLimitMaxTaskAmount = 1;
    config.nLimitTaskAmount = 1;
    manager->ApplyConfiguration(false);
    auto control = AddProject("Docs");
    for (const bool paused : {false, true}) {
        starter.Forget("Docs");
        // Schedule 7 makes the run a scheduled one, the kind that has to take a task slot.
        platform::ThreadHandle run = Start(*control, 7);
        ASSERT_TRUE(Working("Docs")) << paused;
        const std::string temporary = dir / "temp/Docs_t$$$.zip";
        // Checked while the run works, because the later test that the file is gone proves
        // something only if it was there.
        EXPECT_TRUE(fs::exists(temporary));
        EXPECT_EQ(manager->GetTaskSlots()->GetTaken(), 1);
        if (paused) {
            control->Pause();
            // Stop must meet a run that is really held, not one that is still on its way to the
            // checkpoint.
            ASSERT_TRUE(WaitFor([&] { return run.IsHeld(); }));
        }
        control->Stop();
        const RunOutcome outcome = WaitForEnd(run, "Docs");
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultCancelled) << paused;
        // A stop by the user counts as one warning and no error, and its text becomes the run's
        // worst message.
        EXPECT_EQ(outcome.warnings, 1);
        EXPECT_EQ(outcome.worstMessage, "User break project");
        EXPECT_FALSE(fs::exists(temporary)) << paused;
        EXPECT_FALSE(fs::exists(dir / "temp/Docs_t$$$.z01")) << paused;
        EXPECT_EQ(manager->GetTaskSlots()->GetTaken(), 0) << paused;
        EXPECT_EQ(control->GetState() & (CBkRunControl::kRunning | CBkRunControl::kPaused), 0u);
        EXPECT_FALSE(control->GetStopEvent().IsSet()) << "the run took the request";
    }
    EXPECT_TRUE(Logged("#W#PRJ#Docs#User break project"));
    EXPECT_TRUE(Logged("#N#PRJ#Docs#Success stop project"));
}

// Uses three slots for four scheduled runs, with a manual run beside them. The fourth is first
// stopped while it waits, then started again and let in by the slot that A gives back.
TEST_F(BackupRunTest, ScheduledRunsBeyondTheTaskLimitWaitForASlotAndCanBeStoppedWhileTheyWait) {
    config.bLimitMaxTaskAmount = 1;
    config.nLimitTaskAmount = 3;
    manager->ApplyConfiguration(false);
    std::vector<std::shared_ptr<CBkRunControl>> controls;
    std::vector<platform::ThreadHandle> runs;
    for (const char* name : {"A", "B", "C", "D"})
        controls.push_back(AddProject(name));
    // Schedules 100 to 102 are all other than 0, so each of these runs takes a slot and together
    // they fill the limit of 3.
    for (int i = 0; i < 3; ++i)
        runs.push_back(Start(*controls[i], 100 + i));
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(Working(name));

    runs.push_back(Start(*controls[3], 103));
    ASSERT_TRUE(WaitFor([&] { return Logged("#N#PRJ#D#Check task amount limit (3)"); }));
    // That something does not happen can only be seen by giving it time: a run wrongly let in
    // would have made a pass by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(starter.Passes("D"), 0) << "the fourth waits while three run";

    auto manual = AddProject("Manual");
    platform::ThreadHandle manualRun = Start(*manual);
    EXPECT_TRUE(Working("Manual")) << "a manual run never waits for the limit";
    EXPECT_FALSE(Logged("#N#PRJ#Manual#Check task amount limit"));

    controls[3]->Stop();
    EXPECT_EQ(WaitForEnd(runs[3], "D").result, CZkBackupThread::kResultCancelled);
    // A, B and C account for the three. The manual run is working too, yet it is not counted.
    EXPECT_EQ(manager->GetTaskSlots()->GetTaken(), 3) << "the stopped waiter took no slot";

    runs[3] = Start(*controls[3], 103);
    // The log still holds this line from D's first start. With one occurrence rfind and find give
    // the same position; only the second start's line makes the last position the greater one.
    ASSERT_TRUE(WaitFor([&] { return Log().rfind("#N#PRJ#D#Check task amount limit (3)") > Log().find("#N#PRJ#D#Check task amount limit (3)"); }));
    starter.Finish("A");
    EXPECT_EQ(WaitForEnd(runs[0], "A").result, 0);
    EXPECT_TRUE(Working("D")) << "the slot A gave back went to D";
    EXPECT_TRUE(Logged("#N#PRJ#D#Check task amount limit - Completo"));

    // All are told to finish before any is waited for, so no wait depends on a run that has not
    // had its permission yet.
    for (const char* name : {"B", "C", "D", "Manual"})
        starter.Finish(name);
    for (auto& run : runs)
        run.Wait(20000);
    manualRun.Wait(20000);
    EXPECT_EQ(manager->GetTaskSlots()->GetTaken(), 0);
}

// A configuration apply changes the limit, not what is taken: runs holding slots keep counting.
TEST_F(BackupRunTest, RunsHoldingSlotsKeepCountingAgainstTheLimitAfterAConfigurationApply) {
    config.bLimitMaxTaskAmount = 1;
    config.nLimitTaskAmount = 1;
    manager->ApplyConfiguration(false);
    auto first = AddProject("A");
    auto second = AddProject("B");
    auto third = AddProject("C");
    platform::ThreadHandle firstRun = Start(*first, 100);
    ASSERT_TRUE(Working("A"));

    // Applies the same values again while A holds its slot. If an apply reset the count, B would
    // find the one slot free and start working.
    manager->ApplyConfiguration(false);
    platform::ThreadHandle secondRun = Start(*second, 101);
    ASSERT_TRUE(WaitFor([&] { return Logged("#N#PRJ#B#Check task amount limit (1)"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(starter.Passes("B"), 0) << "A still holds the one slot";

    // Nobody gives a slot back here: one is taken, the limit rises from 1 to 2, and that alone
    // must let B through.
    config.nLimitTaskAmount = 2;
    manager->ApplyConfiguration(false);
    EXPECT_TRUE(Working("B")) << "the raised limit lets the waiting run go";
    platform::ThreadHandle thirdRun = Start(*third, 102);
    // The number in the line is the limit in force when the run began to wait, 2 by now, where B
    // logged 1.
    ASSERT_TRUE(WaitFor([&] { return Logged("#N#PRJ#C#Check task amount limit (2)"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(starter.Passes("C"), 0) << "A and B hold both slots";

    // Lowering the limit takes no slot away from a running backup: two stay taken under a limit of
    // 1. When A ends, one is still taken and C goes on waiting; only when B ends as well is there
    // room for it.
    config.nLimitTaskAmount = 1;
    manager->ApplyConfiguration(false);
    starter.Finish("A");
    WaitForEnd(firstRun, "A");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(starter.Passes("C"), 0) << "B alone fills the lowered limit";
    starter.Finish("B");
    WaitForEnd(secondRun, "B");
    EXPECT_TRUE(Working("C"));
    starter.Finish("C");
    WaitForEnd(thirdRun, "C");
}

// A paused run waiting for a task slot or for the critical resources does not take what frees
// while it is paused: it takes it once resumed, or ends on a stop without it.
TEST_F(BackupRunTest, APausedRunWaitingForASlotOrTheCriticalResourcesTakesNothing) {
    config.bLimitMaxTaskAmount = 1;
    config.nLimitTaskAmount = 1;
    manager->ApplyConfiguration(false);
    // Goes through the same steps twice, first with the task slot as the thing waited for, then
    // with the critical resources.
    for (const bool critical : {false, true}) {
        SCOPED_TRACE(critical ? "critical resources" : "task slot");
        const std::string holderName = critical ? "HolderR" : "HolderS";
        const std::string waiterName = critical ? "WaiterR" : "WaiterS";
        auto holder = AddProject(holderName, critical);
        auto waiter = AddProject(waiterName, critical);
        auto other = AddProject(waiterName + "2", critical);
        // Each round must wait for one thing only. Schedule 0 makes the critical round's runs
        // manual, so the task limit does not hold them; schedule 7 makes the other round's runs
        // need a slot, and their projects ask for no critical resource.
        const int32_t schedule = critical ? 0 : 7;
        platform::ThreadHandle holderRun = Start(*holder, schedule);
        ASSERT_TRUE(Working(holderName));
        platform::ThreadHandle waiterRun = Start(*waiter, schedule);
        const std::string waiting = critical ? "#N#PRJ#" + waiterName + "#Critical resources - Try to lock "
                                             : "#N#PRJ#" + waiterName + "#Check task amount limit (1)";
        ASSERT_TRUE(WaitFor([&] { return Logged(waiting); }));
        // The pause comes after the waiting line is in the log and before the holder ends, so what
        // the holder gives back becomes free while the waiter is paused.
        waiter->Pause();
        starter.Finish(holderName);
        WaitForEnd(holderRun, holderName);

        // What the paused run left free goes to another run.
        platform::ThreadHandle otherRun = Start(*other, schedule);
        // There is just one slot or resource to be had. If the paused waiter had taken it, this
        // run could not get to work.
        EXPECT_TRUE(Working(waiterName + "2")) << "the paused waiter took what was given back";
        EXPECT_EQ(starter.Passes(waiterName), 0);
        starter.Finish(waiterName + "2");
        WaitForEnd(otherRun, waiterName + "2");

        // The other run has ended by now, so what the waiter needs is free and the resume is all
        // it lacks.
        waiter->Start(nullptr, ExecutionType::None);
        EXPECT_TRUE(Working(waiterName)) << "resumed, it takes it";
        starter.Finish(waiterName);
        WaitForEnd(waiterRun, waiterName);

        // Paused while waiting, then stopped: it ends without having taken anything.
        starter.Forget(holderName);
        // Puts the waiter's passes back to none, so that the 0 checked at the end speaks of the
        // second run.
        starter.Forget(waiterName);
        holderRun = Start(*holder, schedule);
        ASSERT_TRUE(Working(holderName));
        waiterRun = Start(*waiter, schedule);
        // The first start already wrote the waiting line, so a last position that differs from the
        // first shows that the second start is waiting too.
        ASSERT_TRUE(WaitFor([&] { return Log().rfind(waiting) != Log().find(waiting); }));
        waiter->Pause();
        starter.Finish(holderName);
        // The holder is completely over before the stop, so the waiter is cancelled although what
        // it waited for is free.
        WaitForEnd(holderRun, holderName);
        waiter->Stop();
        EXPECT_EQ(WaitForEnd(waiterRun, waiterName).result, CZkBackupThread::kResultCancelled);
        EXPECT_EQ(starter.Passes(waiterName), 0);
    }
    EXPECT_EQ(CZkCriticalResources::Instance().GetHeld(), 0u);
}

// Swaps the stages' work for a function that ends in a given way and checks the result, the failed
// bit, the error counts and the log. The result and the failed bit are separate: running out of
// memory has its own result and counts one error, yet leaves the bit clear, while FailWith sets
// it.
TEST_F(BackupRunTest, HowTheStagesEndDecidesTheResult) {
    const struct {
        const char* what;
        // Runs inside the backup thread in place of the stages' work, so what it throws has to be
        // caught there.
        std::function<void(StandInRun&)> collect;
        int32_t result;
        bool failedBit;
        int errors;
        // Null when the case expects no particular line.
        const char* logged;
    } cases[] = {
        {"stages that end normally", [](StandInRun&) {}, CZkBackupThread::kResultOk, false, 0, nullptr},
        {"a failure with a message",
         [](StandInRun& run) { run.FailWith("Bad configuration - select folder for backup"); },
         CZkBackupThread::kResultFailed, true, 1, "#E#PRJ#P#Bad configuration - select folder for backup"},
        {"the run's exception with no result set", [](StandInRun&) { throw CZkBackupThreadException(""); },
         CZkBackupThread::kResultRunException, false, 0, nullptr},
        {"the run's exception after a result was set",
         [](StandInRun& run) {
             // A result set before the throw is kept; without one, as in the case above, the same
             // exception gives kResultRunException.
             run.SetResult(CZkBackupThread::kResultFailed);
             throw CZkBackupThreadException("x");
         },
         CZkBackupThread::kResultFailed, false, 0, nullptr},
        {"out of memory", [](StandInRun&) { throw std::bad_alloc(); }, CZkBackupThread::kResultOutOfMemory, false, 1,
         "#E#PRJ#P#Fallo inesperado: no queda memoria"},
        {"an unexpected exception", [](StandInRun&) { throw std::runtime_error("disk on fire"); },
         CZkBackupThread::kResultUnexpected, false, 1, "#E#PRJ#P#Fallo inesperado: disk on fire"},
        {"an exception of no known kind", [](StandInRun&) { throw 42; }, CZkBackupThread::kResultUnexpected, false, 1,
         "#E#PRJ#P#Fallo inesperado: una excepción de tipo desconocido"},
    };
    auto control = AddProject("P");
    for (const auto& c : cases) {
        starter.Forget("P");
        starter.collect = c.collect;
        // Clears a failed bit left by the previous case, so the one read after the run is this
        // run's own.
        control->SetState(0, CBkRunControl::kFailed);
        // The program's counter runs on through all cases, so each case is compared with the value
        // just before it.
        const int counted = errors.Get();
        const RunOutcome outcome = WaitForEnd(Start(*control), "P");
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ((control->GetState() & CBkRunControl::kFailed) != 0, c.failedBit) << c.what;
        EXPECT_EQ(outcome.errors, c.errors) << c.what;
        EXPECT_EQ(errors.Get(), counted + c.errors) << c.what;
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.what;
        }
        EXPECT_FALSE(control->IsRunning()) << c.what << ": the finish runs on every way out";
    }
}

// The second run is stopped while it waits for the resource, then started again and let in when
// the first run ends.
TEST_F(BackupRunTest, RunsThatNeedTheSameCriticalResourceTakeTurns) {
    auto first = AddProject("First", true);
    auto second = AddProject("Second", true);
    platform::ThreadHandle firstRun = Start(*first);
    ASSERT_TRUE(Working("First"));
    EXPECT_TRUE(Logged("#N#PRJ#First#Critical resource[0] - VSS"));
    EXPECT_TRUE(Logged("#N#PRJ#First#Critical resources - Success request"));

    platform::ThreadHandle secondRun = Start(*second);
    // The line end is part of the text: it pins the whole line, with nothing after the final
    // space.
    ASSERT_TRUE(WaitFor([&] { return Logged("#N#PRJ#Second#Critical resources - Try to lock \r\n"); }));
    second->Stop();
    EXPECT_EQ(WaitForEnd(secondRun, "Second").result, CZkBackupThread::kResultCancelled) << "a stop ends the wait";

    starter.Forget("Second");
    secondRun = Start(*second);
    ASSERT_TRUE(WaitFor([&] { return CZkCriticalResources::Instance().GetHeld() != 0 && starter.Passes("Second") == 0; }));
    starter.Finish("First");
    WaitForEnd(firstRun, "First");
    EXPECT_TRUE(Working("Second")) << "the resource went to the waiting run";
    EXPECT_TRUE(Logged("#N#PRJ#Second#Critical resources - Success request"));
    starter.Finish("Second");
    WaitForEnd(secondRun, "Second");
    // Both runs have ended, so a resource still held here would be one that a run did not give
    // back.
    EXPECT_EQ(CZkCriticalResources::Instance().GetHeld(), 0u) << "given back when the stages end";

    auto plain = AddProject("Plain");
    // Given before the start, so the run can go straight through to its end.
    starter.Finish("Plain");
    WaitForEnd(Start(*plain), "Plain");
    EXPECT_FALSE(Logged("#N#PRJ#Plain#Critical resource")) << "a run that needs none never waits";
}

// Level 2 counts as a warning, 3 and 4 as errors, and the other levels tried, -1, 0, 1 and 5, as
// neither. The worst message is the one with the highest counted level, and among equals the
// latest: two messages of level 3 leave "second", while 4, 3, 2 keeps "failure" with two errors
// and one warning.
TEST_F(BackupRunTest, TheLogCountsWarningsAndErrorsAndKeepsTheWorstMessage) {
    const struct {
        std::vector<std::pair<int, const char*>> messages;
        int errors, warnings, worstLevel;
        const char* worst;
    } cases[] = {
        {{{0, "a"}, {1, "b"}}, 0, 0, 0, ""},
        {{{3, "error"}, {2, "warning"}}, 1, 1, 3, "error"},
        {{{3, "first"}, {3, "second"}}, 2, 0, 3, "second"},
        {{{4, "failure"}, {3, "error"}, {2, "warning"}}, 2, 1, 4, "failure"},
        {{{2, "warning"}, {4, "failure"}}, 1, 1, 4, "failure"},
        {{{2, "one"}, {2, "two"}}, 0, 2, 2, "two"},
        {{{5, "five"}, {-1, "minus"}}, 0, 0, 0, ""},
    };
    auto control = AddProject("L");
    int caseNo = 0;
    for (const auto& c : cases) {
        starter.Forget("L");
        starter.collect = [&c](StandInRun& run) {
            for (const auto& [level, text] : c.messages)
                run.Log(level, text);
            // Written out while the run still works, so the lines are in the log when it is read
            // after the loop.
            run.FlushLog();
        };
        const int counted = errors.Get();
        const RunOutcome outcome = WaitForEnd(Start(*control), "L");
        EXPECT_EQ(outcome.errors, c.errors) << caseNo;
        EXPECT_EQ(outcome.warnings, c.warnings) << caseNo;
        EXPECT_EQ(outcome.worstLevel, c.worstLevel) << caseNo;
        EXPECT_EQ(outcome.worstMessage, c.worst) << caseNo;
        EXPECT_EQ(errors.Get(), counted + c.errors) << caseNo << ": each error once in the program's counter";
        ++caseNo;
    }
    const std::string log = Log();
    // Levels 3 and 4 share the letter E, and levels outside the known range, such as 5 and -1, are
    // logged as N like level 0.
    for (const char* line : {"#N#PRJ#L#a\r\n", "#D#PRJ#L#b\r\n", "#E#PRJ#L#error\r\n", "#W#PRJ#L#warning\r\n",
                             "#E#PRJ#L#failure\r\n", "#N#PRJ#L#five\r\n", "#N#PRJ#L#minus\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// Some of these names contain *, ? and brackets, which POSIX file systems allow in names but a
// pattern search would treat as wildcards.
TEST(BackupRunFiles, DeletesTakeNamesLiterallyAndOnlyFiles) {
    testsupport::TempDir dir;
    for (const char* name : {"p_t01022009_101010_$$$.zip", "p_t01022009_101010_$$$.z01", "p_t01022009_101010_$$$.z100",
                             "p_t01022009_101010_$$$", "p_t01022009_101010_$$$x.zip", "a[1]*?.zip", "a[1]*?.z01",
                             "a1xy.zip", "Lis1A2B.tmp", "List.tmp", "Lis.tmpx", "lis9.tmp", "L*s1.tmp"})
        dir.WriteFile(name, "x");
    fs::create_directories(dir / "p_t01022009_101010_$$$.dir");
    fs::create_directories(dir / "Lisfolder.tmp");

    // Takes the named archive and its numbered parts, here .zip, .z01 and .z100. The name without
    // an extension, the one with an x before .zip and the directory stay.
    EXPECT_TRUE(engine::DeleteArchiveFiles(dir / "p_t01022009_101010_$$$.zip"));
    // Read as a pattern, this name would also match a1xy.zip: [1] for the 1, * for the x and ? for
    // the y. That file must survive.
    EXPECT_TRUE(engine::DeleteArchiveFiles(dir / "a[1]*?.zip"));
    // The directory is passed with its closing slash. Files that begin with Lis and end in .tmp
    // go, so Lis1A2B.tmp and List.tmp are deleted; lis9.tmp differs in case, Lis.tmpx in its
    // ending, and Lisfolder.tmp is a directory.
    EXPECT_TRUE(CZkBackupThread::DeleteNewCatalogueLeftovers(dir.Path() + "/", "Lis"));
    EXPECT_TRUE(CZkBackupThread::DeleteNewCatalogueLeftovers(dir.Path() + "/", "nothing")) << "nothing to delete is success";

    // A set, because directory_iterator gives the entries in no fixed order.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"p_t01022009_101010_$$$", "p_t01022009_101010_$$$x.zip", "a1xy.zip",
                                           "Lis.tmpx", "lis9.tmp", "L*s1.tmp", "p_t01022009_101010_$$$.dir",
                                           "Lisfolder.tmp"}));

    // A prefix with wildcard characters matches only itself.
    dir.WriteFile("b/L*1.tmp", "x");
    dir.WriteFile("b/Lx1.tmp", "x");
    EXPECT_TRUE(CZkBackupThread::DeleteNewCatalogueLeftovers(dir / "b/", "L*"));
    EXPECT_FALSE(fs::exists(dir / "b/L*1.tmp"));
    EXPECT_TRUE(fs::exists(dir / "b/Lx1.tmp"));
}
