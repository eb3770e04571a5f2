#include "shell/CZkMonitorThread.h"

#include <mutex>

#include "projects/tasks/CBkProjectManager.h"

CZkMonitorThread::CZkMonitorThread(CBkProjectManager* manager, Calls calls)
    : m_manager(manager), m_calls(std::move(calls)) {}

bool CZkMonitorThread::StopAsked() { return m_stopEvent.IsSet() || IsCancelRequested(); }

int CZkMonitorThread::Run() {
    // A monitor closed at once leaves before the list is ever touched.
    if (m_stopEvent.Wait(kGraceMs) == platform::WaitResult::Signalled || IsCancelRequested())
        return 0;
    while (!StopAsked()) {
        bool changed = false;
        // The thread never waits for the list lock: whoever holds it, the stop request is seen within
        // a cycle, so the monitor's wait for this thread is bounded. A busy list is looked at in the
        // next cycle; the state events keep what changed meanwhile.
        std::unique_lock<std::recursive_mutex> lock;
        if (m_manager)
            lock = std::unique_lock(m_manager->GetListLock(), std::try_to_lock);
        if (lock.owns_lock()) {
            int index = 0;
            bool stopped = false;
            m_manager->ForEachRunControl([&](const std::shared_ptr<CBkRunControl>& control) {
                if (stopped || StopAsked()) {
                    stopped = true;
                    return;
                }
                // The state event resets itself when the wait takes it.
                if (control->GetStateEvent().Wait(0) == platform::WaitResult::Signalled) {
                    if (m_calls.taskProgress)
                        m_calls.taskProgress(index);
                    changed = true;
                }
                ++index;
            });
            if (stopped)
                return 0;
        }
        if (changed && m_calls.taskCount)
            m_calls.taskCount();
        if (m_calls.errorCount)
            m_calls.errorCount();
        if (m_stopEvent.Wait(kCycleMs) == platform::WaitResult::Signalled)
            return 0;
    }
    return 0;
}
