#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "platform/core/FileUtil.h"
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
    testsupport::TempDir m_dir;
    CZkBkConfig m_config{m_dir / "QuentoBackup.ini"};
    CLogFile m_log;
    testsupport::StandInStarter m_starter;
    std::unique_ptr<CBkProjectManager> m_manager;
};

}  // namespace

// Every program priority gives running backups its share of each period: the thread holds a
// running run and lets it go again, period after period, at the share the priority asks for. How
// closely the time follows the share is measured by bench/tasks (throttlebench), not here.
TEST_F(RunControlThreadTest, RunsAreHeldAndLetGoEveryPeriodAtTheShareOfTheProgramPriority) {
    struct Case {
        int priority;
        int percent;
    };
    const Case cases[] = {{0, 75}, {1, 50}, {2, 25}, {3, 15}};
    platform::ThreadHandle run = StartManual(*Add("Docs"));
    ASSERT_TRUE(WaitFor([&] { return m_starter.passes > 0; })) << "a new run gets its first resume";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SetPriority(c.priority);
        EXPECT_EQ(m_manager->GetRunPercent(), c.percent);
        for (int period = 0; period < 3; ++period) {
            ASSERT_TRUE(WaitFor([&] { return run.SuspendCount() > 0; }, 60s)) << "held in period " << period;
            ASSERT_TRUE(WaitFor([&] { return run.SuspendCount() == 0; }, 60s)) << "let go in period " << period;
            const int passes = m_starter.passes;
            ASSERT_TRUE(WaitFor([&] { return m_starter.passes > passes; }, 60s)) << "works in period " << period;
        }
    }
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

namespace {

// Holds a project's state lock the way its own writes do: a change of the running or failed bit
// rewrites PrjErrState.dat under the lock, and the save waits at its rename until Release.
class HeldStateLock {
public:
    explicit HeldStateLock(CBkRunControl& control) {
        const std::string folder = control.GetProject()->GetFolderPath() + "/";
        platform::AtomicFile::WrittenHook = [this, folder](const std::string& path) {
            if (m_armed && path.rfind(folder, 0) == 0) {
                m_inside.Set();
                m_release.Wait();
            }
        };
        m_armed = true;
        m_writer = std::thread([&control] { control.SetState(CBkRunControl::kFailed, 0); });
        m_inside.Wait();
    }
    ~HeldStateLock() {
        Release();
        platform::AtomicFile::WrittenHook = nullptr;
    }
    void Release() {
        m_armed = false;
        m_release.Set();
        if (m_writer.joinable())
            m_writer.join();
    }

private:
    std::atomic<bool> m_armed{false};
    platform::Event m_inside{platform::Event::Reset::Manual};
    platform::Event m_release{platform::Event::Reset::Manual};
    std::thread m_writer;
};

struct BusyLookCase {
    const char* name;
    bool busyAtFirstLook;  // else busy when the percent goes from before to after
    int percentBefore;
    int percentAfter;
    bool heldAfter;
};

class RunControlThreadBusyTest : public RunControlThreadTest, public ::testing::WithParamInterface<BusyLookCase> {
protected:
    // Wakes the thread, which then takes the new percent.
    static void ChangePercent(CZkRunControlThread& thread, int percent) {
        thread.SetRunPercent(percent);
        thread.RunCreated();
    }
};

}  // namespace

// A look at a run finds its state lock taken now and then (a status file written under it, the
// window reading the progress). That run must get what the others got as soon as the lock is free,
// not a period or two later: with phases of an hour, only that lets the test see it. Docs, looked
// at after Photos in the same pass, shows when the pass is done.
TEST_P(RunControlThreadBusyTest, ARunWhoseStateWasBusyGetsItsChangeOnceItIsFree) {
    const BusyLookCase& c = GetParam();
    ASSERT_TRUE(m_manager->StopRunControlThread());
    auto photos = Add("Photos");
    auto docs = Add("Docs");
    platform::ThreadHandle photosRun = StartManual(*photos);
    platform::ThreadHandle docsRun = StartManual(*docs);
    ASSERT_TRUE(photosRun.IsValid() && docsRun.IsValid());
    const auto held = [](const platform::ThreadHandle& run) { return run.SuspendCount() > 0; };

    std::optional<HeldStateLock> busy;
    if (c.busyAtFirstLook)
        busy.emplace(*photos);
    platform::FinalThread<CZkRunControlThread> thread(*m_manager, std::chrono::hours(1));
    thread.SetRunPercent(100);
    ASSERT_TRUE(thread.Create());
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return !held(docsRun); })) << "the first look";
    if (!c.busyAtFirstLook) {
        if (c.percentBefore != 100)
            ChangePercent(thread, c.percentBefore);
        const bool heldBefore = c.percentBefore == 0;
        ASSERT_TRUE(WaitFor([&] { return held(photosRun) == heldBefore && held(docsRun) == heldBefore; }));
        busy.emplace(*photos);
        ChangePercent(thread, c.percentAfter);
        ASSERT_TRUE(WaitFor([&] { return held(docsRun) == c.heldAfter; }));
    }
    EXPECT_NE(held(photosRun), c.heldAfter) << "the pass found Photos busy";
    busy->Release();
    EXPECT_TRUE(WaitFor([&] { return held(photosRun) == c.heldAfter; }, 10s));
    thread.RequestStop();
    ASSERT_EQ(thread.Wait(20000), platform::WaitResult::Signalled);
    // A run the thread never took up still waits for its first resume: let it go, so that it ends.
    while (photosRun.SuspendCount() > 0)
        photosRun.Resume();
}

INSTANTIATE_TEST_SUITE_P(Looks, RunControlThreadBusyTest,
                         ::testing::Values(BusyLookCase{"FirstResume", true, 100, 100, false},
                                           BusyLookCase{"HoldForThePausePhase", false, 100, 0, true},
                                           BusyLookCase{"ResumeForTheRunPhase", false, 0, 100, false}),
                         [](const ::testing::TestParamInfo<BusyLookCase>& info) { return std::string(info.param.name); });
