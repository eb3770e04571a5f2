#pragma once
// The thread that keeps running backups from taking the whole processor. Time goes in periods of
// 200 ms: in each, every running backup runs for the run percent of the period and is held for the
// rest, at its next checkpoint (never inside a lock); the phases follow projects::RunShareSchedule.
// It also gives every new run its first resume, since a start creates the run's thread suspended:
// told of the run as it is made, the thread resumes it at once while runs may work, or as their
// phase begins. Waiting for a later scan would cost a run up to two periods beyond its share.
//
// A run whose state is busy when the thread looks at it (its lock held for a status file or a
// reading of its progress) is looked at again a moment later, not at the next phase or scan.
//
// Each hold is matched by exactly one resume, also when a run ends, a project starts a new run, or
// this thread stops, so that the user's own pause is the only thing that keeps a run held.
//
// Made as platform::FinalThread<CZkRunControlThread>.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Thread.h"
#include "projects/tasks/RunShareSchedule.h"

class CBkProjectManager;
class CBkRunControl;

class CZkRunControlThread : public platform::Thread {
public:
    // The period is the program's (RunShareSchedule::kPeriod); tests give others.
    explicit CZkRunControlThread(CBkProjectManager& manager,
                                 std::chrono::steady_clock::duration period = projects::RunShareSchedule::kPeriod);

    // The share of each period in which backups run, in percent.
    void SetRunPercent(int percent) { m_runPercent = percent; }
    int GetRunPercent() const { return m_runPercent; }

    // Asks the thread to end; it resumes what it holds and ends at once.
    void RequestStop();

    // A run has been made and waits for its first resume: the thread looks for it at once.
    void RunCreated();

protected:
    int Run() override;

private:
    struct ThrottledTask {
        std::shared_ptr<CBkRunControl> control;
        platform::ThreadHandle run;
        uint64_t serial = 0;
        bool resumeNext = true;  // a created run waits for its first resume
    };

    // What a pass over the runs left: runs found that were not throttled yet; runs it could not look
    // at (their state lock was taken) while it had to change or find them, to look at again shortly.
    struct Pass {
        bool found = false;
        bool busy = false;
    };
    // How soon a run whose state was busy is looked at again.
    static constexpr std::chrono::milliseconds kBusyRetry{1};

    // Holds or lets go each run for the phase; a busy run keeps its state for the next pass.
    Pass ThrottleTasks(bool runPhase);
    Pass ScanForNewRuns();
    void LetGo(ThrottledTask& task);
    bool StopAsked();
    // Waits until `end`, or less when a stop is asked or, with `forNewRuns`, a new run was made.
    // False when a stop was asked.
    bool WaitUntil(std::chrono::steady_clock::time_point end, bool forNewRuns);
    // Whether a new run was made since the last call.
    bool TakeNewRun();

    CBkProjectManager& m_manager;
    const std::chrono::steady_clock::duration m_period;
    std::atomic<int> m_runPercent{75};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stopAsked = false;  // guarded by m_wakeMutex
    bool m_newRun = false;     // guarded by m_wakeMutex
    std::vector<ThrottledTask> m_tasks;  // used by this thread only
};
