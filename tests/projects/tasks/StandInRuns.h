#pragma once
// Runs that stand in for the engine's backup run in the tests of run control: each works like a
// run (shows itself running, passes checkpoints, sees stop requests, gives the project back at its
// end) but does nothing else, and tells the test what it was started with.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/CBkRunStarter.h"
#include "projects/tasks/CBkTaskSlots.h"
#include "tests/support/StandInRunThread.h"

namespace testsupport {

// Stands where the project manager stands for a project: the live configuration, the backup log,
// the error counter and, when given them, the task slots.
class OwnerStandIn : public CBkProjectOwner {
public:
    explicit OwnerStandIn(const std::string& folder) : config(folder + "/QuentoBackup.ini") {
        log.Open(folder + "/backup.log");
        errors.Open(folder + "/error.log");
    }
    CZkBkConfig& GetConfiguration() override { return config; }
    CLogFile* GetBackupLog() override { return &log; }
    CZkErrorCounter* GetErrorCounter() override { return &errors; }
    std::shared_ptr<CBkTaskSlots> GetTaskSlots() override { return taskSlots; }
    void OnRunCreated() override {
        if (runCreated)
            runCreated();
    }

    CZkBkConfig config;
    CLogFile log;
    CZkErrorCounter errors;
    std::shared_ptr<CBkTaskSlots> taskSlots;
    std::function<void()> runCreated;  // called as the owner hears of a new run
};

class StandInStarter : public CBkRunStarter {
public:
    struct Started {
        std::string project;
        int32_t scheduleId = 0;
        ExecutionType executionType = ExecutionType::None;
        bool fullBackup = false;
    };

    platform::ThreadHandle StartRun(CBkRunRequest request) override {
        if (failNext.exchange(false))
            return {};
        {
            std::lock_guard lock(m_mutex);
            m_started.push_back({request.project->GetName(), request.scheduleId, request.executionType,
                                 request.fullBackup});
        }
        return StartStandInRun(std::move(request), [this](CBkRunRequest& run) { Work(run); });
    }

    std::vector<Started> StartedRuns() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

    // Set: the runs end on their own at their next pass.
    platform::Event finish{platform::Event::Reset::Manual};
    // Reset: a run that has cleared its running bit waits before it gives the project back.
    platform::Event giveBack{platform::Event::Reset::Manual, true};
    // With task slots, a run takes one as a limited scheduled run does.
    std::atomic<bool> useTaskSlots{false};
    std::atomic<bool> failNext{false};
    std::atomic<int> passes{0};
    // Time the runs spent working, between their checkpoints.
    std::atomic<long long> workedNs{0};
    std::atomic<int> ended{0};
    // How long a run's thread goes on after RunEnded, as a real run's does while it frees its
    // catalogue and its copy of the project.
    std::atomic<int> lingerAfterEndMs{0};

private:
    void Work(CBkRunRequest& request) {
        CBkRunControl& control = *request.runControl;
        control.SetState(CBkRunControl::kRunning | CBkRunControl::kInitialising, 0, 0);
        std::shared_ptr<CBkTaskSlots> slot;
        bool stopped = false;
        if (useTaskSlots && request.project->GetOwner()) {
            slot = request.project->GetOwner()->GetTaskSlots();
            if (slot && slot->Take(control.GetStopEvent()) != CBkTaskSlots::Wait::Taken)
                slot.reset(), stopped = true;
        }
        auto since = std::chrono::steady_clock::now();
        while (!stopped && !finish.IsSet()) {
            PassCheckpoint(since, workedNs);
            ++passes;
            if (control.GetStopEvent().IsSet())
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        control.GetStopEvent().ResetEvent();
        control.SetState(0, 0, 100);
        control.SetState(0, CBkRunControl::kRunning);
        giveBack.Wait();
        control.ReleaseStartSemaphore();
        if (slot)
            slot->Release();
        control.RunEnded(request.serial);
        ++ended;
        if (const int linger = lingerAfterEndMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(linger));
    }

    mutable std::mutex m_mutex;
    std::vector<Started> m_started;
};

}  // namespace testsupport
