#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CZkMonitorThread.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// What the thread reported, in order: "P<index>" a row, "T" the task count, "E" the error count.
class Reports {
public:
    CZkMonitorThread::Calls Calls() {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        return {[this](int index) { Add("P" + std::to_string(index)); }, [this] { Add("T"); }, [this] { Add("E"); }};
#pragma GCC diagnostic pop
    }
    bool WaitForErrorCounts(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            int count = 0;
            for (const std::string& r : m_reports)
                count += r == "E";
            return count >= n;
        });
    }
    std::vector<std::string> Get() {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    void Add(std::string report) {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(report));
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_reports;
};

class MonitorThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_backupLog.Open(m_dir / "backup.log");
        m_configLog.Open(m_dir / "config.log");
        m_errors.Open(m_dir / "error.log");
        m_manager = std::make_unique<CBkProjectManager>(m_dir / "Projects", m_config, &m_backupLog, &m_configLog,
                                                        &m_errors, nullptr, nullptr);
    }
    void AddProject(const std::string& name) {
        m_manager->AddProject(std::make_unique<CBkProject>(m_dir / ("Projects/" + name), m_manager.get()));
    }
    // The events a new run control starts with are taken, so that a test sets only the ones it wants.
    void ConsumeEvents() {
        for (const auto& control : m_manager->GetRunControls())
            control->GetStateEvent().Wait(0);
    }
    // One project "Alpha" whose state changed.
    void AddChangedProject() {
        AddProject("Alpha");
        ConsumeEvents();
        m_manager->GetRunControls()[0]->SetTimesChanged();
    }

    testsupport::TempDir m_dir;
    CZkBkConfig m_config{m_dir / "QuentoBackup.ini"};
    CLogFile m_backupLog;
    CLogFile m_configLog;
    CZkErrorCounter m_errors;
    std::unique_ptr<CBkProjectManager> m_manager;
};

TEST_F(MonitorThreadTest, ChangesOfOneCycleComeAsRowsInListOrderThenOneCountThenTheErrors) {
    AddProject("Alpha");
    AddProject("Beta");
    AddProject("Gamma");
    ConsumeEvents();
    Reports reports;
    platform::FinalThread<CZkMonitorThread> thread(m_manager.get(), reports.Calls());
    ASSERT_TRUE(thread.Create());
    // Both changes are there before the first cycle looks.
    m_manager->GetRunControls()[2]->SetTimesChanged();
    m_manager->GetRunControls()[0]->SetTimesChanged();
    thread.Resume();
    // A cycle that meets the list taken (the manager's own thread walks it too) reports only the
    // error count; the changes wait for the first cycle that gets the list.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const std::vector<std::string> got = reports.Get();
        const auto count = std::find(got.begin(), got.end(), "T");
        return count != got.end() && std::count(count, got.end(), "E") >= 2;
    }));
    thread.RequestStop();
    ASSERT_EQ(thread.Wait(10000), platform::WaitResult::Signalled);
    const std::vector<std::string> got = reports.Get();
    const auto first = std::find_if(got.begin(), got.end(), [](const std::string& r) { return r != "E"; });
    ASSERT_GE(got.end() - first, 5);
    EXPECT_EQ(std::vector<std::string>(first, first + 5), (std::vector<std::string>{"P0", "P2", "T", "E", "E"}));
    for (auto it = first + 5; it != got.end(); ++it)
        EXPECT_EQ(*it, "E") << "nothing changed after the first cycle";
}

TEST_F(MonitorThreadTest, NoProjectsGivesErrorCountsOnly) {
    Reports reports;
    platform::FinalThread<CZkMonitorThread> thread(nullptr, reports.Calls());
    ASSERT_TRUE(thread.Create());
    thread.Resume();
    ASSERT_TRUE(reports.WaitForErrorCounts(3));
    thread.RequestStop();
    ASSERT_EQ(thread.Wait(10000), platform::WaitResult::Signalled);
    for (const std::string& r : reports.Get())
        EXPECT_EQ(r, "E");
}

// A window that holds the list lock (or any other holder) does not keep the thread from its cycles
// or from its stop: the monitor's wait for it stays bounded. The change is reported once the list is free.
TEST_F(MonitorThreadTest, AListHeldElsewhereNeitherBlocksTheCyclesNorTheStop) {
    AddChangedProject();
    Reports reports;
    platform::FinalThread<CZkMonitorThread> thread(m_manager.get(), reports.Calls());
    ASSERT_TRUE(thread.Create());
    std::unique_lock held(m_manager->GetListLock());
    thread.Resume();
    ASSERT_TRUE(reports.WaitForErrorCounts(3));
    for (const std::string& r : reports.Get())
        EXPECT_EQ(r, "E") << "the list was looked at while it was held";
    held.unlock();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const std::vector<std::string> got = reports.Get();
        return std::find(got.begin(), got.end(), "P0") != got.end();
    }));

    held.lock();
    thread.RequestStop();
    const platform::WaitResult ended = thread.Wait(10000);
    held.unlock();
    ASSERT_EQ(ended, platform::WaitResult::Signalled);
}

TEST_F(MonitorThreadTest, StopDuringTheGraceLeavesWithoutLookingAtTheList) {
    AddChangedProject();
    Reports reports;
    platform::FinalThread<CZkMonitorThread> thread(m_manager.get(), reports.Calls());
    ASSERT_TRUE(thread.Create());
    thread.RequestStop();
    thread.Resume();
    ASSERT_EQ(thread.Wait(10000), platform::WaitResult::Signalled);
    EXPECT_TRUE(reports.Get().empty());
    // The run control's event is still there: nothing took it.
    EXPECT_EQ(m_manager->GetRunControls()[0]->GetStateEvent().Wait(0), platform::WaitResult::Signalled);
}

}  // namespace
