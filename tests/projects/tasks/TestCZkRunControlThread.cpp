#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CZkRunControlThread.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using testsupport::WaitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class RunControlThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_log.Open(m_dir / "backup.log");
        m_manager = std::make_unique<CBkProjectManager>(m_dir / "Projects", m_config, &m_log, nullptr, nullptr, nullptr,
                                                        &m_starter);
    }
    void TearDown() override {
        m_starter.finish.Set();
        m_manager.reset();
    }
    std::shared_ptr<CBkRunControl> Add(const std::string& name) {
        fs::create_directories(m_dir / ("Projects/" + name));
        return m_manager->AddProject(std::make_unique<CBkProject>(m_dir / ("Projects/" + name), m_manager.get()));
    }
    platform::ThreadHandle StartManual(CBkRunControl& control) {
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::ManualStart;
        control.Start(&entry, ExecutionType::Manual);
        return control.GetRunHandle();
    }
    void SetPriority(int priority) {
        m_config.iProgramPriority = static_cast<projects::ProgramPriority>(priority);
        m_manager->ApplyConfiguration(false);
    }
    // The share of a stretch of time in which the running run worked.
    double RunningShare(std::chrono::milliseconds stretch) {
        const long long workedBefore = m_starter.workedNs;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(stretch);
        const double total = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        return double(m_starter.workedNs - workedBefore) / total;
    }

    testsupport::TempDir m_dir;
    CZkBkConfig m_config{m_dir / "QuentoBackup.ini"};
    CLogFile m_log;
    testsupport::StandInStarter m_starter;
    std::unique_ptr<CBkProjectManager> m_manager;
};

}  // namespace

// Wide bounds: this checks that the share follows the program priority, not how precise the timing
// is (bench/tasks measures that).
TEST_F(RunControlThreadTest, RunsGetTheShareOfTimeOfTheProgramPriority) {
    SetPriority(0);
    StartManual(*Add("Docs"));
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; })) << "a new run gets its first resume";
    const double normal = RunningShare(1200ms);
    SetPriority(3);
    std::this_thread::sleep_for(250ms);  // the new period takes effect from the next cycle
    const double idle = RunningShare(1200ms);
    RecordProperty("normal_percent", int(normal * 100));
    RecordProperty("idle_percent", int(idle * 100));
    EXPECT_GT(normal, 0.55);
    EXPECT_LT(normal, 0.95);
    EXPECT_GT(idle, 0.03);
    EXPECT_LT(idle, 0.40);
    EXPECT_LT(idle, normal);
}

// A project that starts a new run right after its last one ended: the new run is a new task for
// the thread, which gives it its first resume, whatever state the old one's throttling was in.
TEST_F(RunControlThreadTest, EachNewRunOfAProjectGetsItsFirstResume) {
    SetPriority(3);
    auto docs = Add("Docs");
    for (int round = 0; round < 6; ++round) {
        m_starter.finish.ResetEvent();
        const int before = m_starter.passes;
        platform::ThreadHandle run = StartManual(*docs);
        ASSERT_TRUE(run.IsValid()) << round;
        ASSERT_TRUE(WaitFor([&] { return m_starter.passes > before; })) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 23));
        m_starter.finish.Set();
        ASSERT_EQ(run.Wait(20000), platform::WaitResult::Signalled) << round;
    }
}

// A new run is resumed as soon as the thread hears of it while runs may work, not at a later phase:
// with phases of an hour, only that can let it work. The first run may come while the thread starts,
// the second comes while it waits in its phase.
TEST_F(RunControlThreadTest, ANewRunIsResumedAsSoonAsTheThreadHearsOfIt) {
    ASSERT_TRUE(m_manager->StopRunControlThread());
    platform::FinalThread<CZkRunControlThread> thread(*m_manager, std::chrono::hours(1));
    thread.SetRunPercent(100);  // one run phase, the whole hour
    ASSERT_TRUE(thread.Create());
    thread.Resume();
    std::vector<platform::ThreadHandle> runs;
    for (const char* name : {"Docs", "Photos"}) {
        runs.push_back(StartManual(*Add(name)));
        thread.RunCreated();
        EXPECT_TRUE(WaitFor([&] { return runs.back().SuspendCount() == 0; }, 10s)) << name;
    }
    thread.RequestStop();  // lets go of a run it still holds
    ASSERT_EQ(thread.Wait(20000), platform::WaitResult::Signalled);
}

TEST_F(RunControlThreadTest, TheThreadLetsGoOfEveryRunItHoldsWhenItStops) {
    SetPriority(3);  // runs are held 85 % of every period
    auto docs = Add("Docs");
    auto photos = Add("Photos");
    platform::ThreadHandle paused = StartManual(*docs);
    platform::ThreadHandle working = StartManual(*photos);
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; }));
    docs->Pause();
    ASSERT_TRUE(WaitFor([&] { return working.SuspendCount() > 0; })) << "in the pause half of a period";
    EXPECT_TRUE(m_manager->StopRunControlThread());
    EXPECT_EQ(working.SuspendCount(), 0);
    EXPECT_EQ(paused.SuspendCount(), 1) << "the user's pause stays";
    const int passes = m_starter.passes;
    EXPECT_TRUE(WaitFor([&] { return m_starter.passes > passes + 100; })) << "unthrottled";
}
