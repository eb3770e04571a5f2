#pragma once
// The thread that keeps running backups from taking the whole processor. Time goes in periods of
// 200 ms: in each, every running backup runs for the run percent of the period and is held for the
// rest, at its next checkpoint (never inside a lock); the phases follow projects::RunShareSchedule. It also gives every new run its first resume,
// since a start creates the run's thread suspended.
//
// Each hold is matched by exactly one resume, also when a run ends, a project starts a new run, or
// this thread stops, so that the user's own pause is the only thing that keeps a run held.
//
// Made as platform::FinalThread<CZkRunControlThread>.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Sync.h"
#include "platform/core/Thread.h"

class CBkProjectManager;
class CBkRunControl;

class CZkRunControlThread : public platform::Thread {
public:
    explicit CZkRunControlThread(CBkProjectManager& manager);

    // The share of each period in which backups run, in percent.
    void SetRunPercent(int percent) { m_runPercent = percent; }
    int GetRunPercent() const { return m_runPercent; }

    // Asks the thread to end; it resumes what it holds and ends within one wait.
    void RequestStop() { m_stopEvent.Set(); }

protected:
    int Run() override;

private:
    struct ThrottledTask {
        std::shared_ptr<CBkRunControl> control;
        platform::ThreadHandle run;
        uint64_t serial = 0;
        bool resumeNext = true;  // a created run waits for its first resume
    };

    void ThrottleTasks(bool runPhase);
    void ScanForNewRuns();
    void LetGo(ThrottledTask& task);
    bool StopAsked();

    CBkProjectManager& m_manager;
    platform::Event m_stopEvent{platform::Event::Reset::Manual};
    std::atomic<int> m_runPercent{75};
    std::vector<ThrottledTask> m_tasks;  // used by this thread only
};
