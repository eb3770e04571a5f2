#pragma once
// The task monitor's worker: it watches every run control's state event and tells the monitor which
// row changed, that the task count may have changed, and (every cycle) to look at the error count.
// It never touches a window: the monitor hands it three calls that queue the work to the window
// thread. A cycle lasts about kCycleMs; the list lock is held only while the list is walked, and is
// never waited for (a cycle that finds it taken skips the walk), so a stop is seen within a cycle.
//
// Made as platform::FinalThread<CZkMonitorThread>, created and resumed by the monitor, which asks it
// to stop (RequestStop) and waits a bounded time before it lets the object go.

#include <cstdint>
#include <functional>

#include "platform/core/Sync.h"
#include "platform/core/Thread.h"

class CBkProjectManager;

class CZkMonitorThread : public platform::Thread {
public:
    static constexpr uint32_t kGraceMs = 250;
    static constexpr uint32_t kCycleMs = 100;

    struct Calls {
        std::function<void(int taskIndex)> taskProgress;  // that run control's state changed
        std::function<void()> taskCount;                  // once per cycle with a change
        std::function<void()> errorCount;                 // once per cycle
    };

    CZkMonitorThread(CBkProjectManager* manager, Calls calls);

    void RequestStop() { m_stopEvent.Set(); }

protected:
    int Run() override;

private:
    bool StopAsked();

    CBkProjectManager* m_manager;
    Calls m_calls;
    platform::Event m_stopEvent{platform::Event::Reset::Manual};
};
