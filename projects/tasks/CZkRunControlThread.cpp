#include "projects/tasks/CZkRunControlThread.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/core/ThreadHeap.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/RunShareSchedule.h"

CZkRunControlThread::CZkRunControlThread(CBkProjectManager& manager, std::chrono::steady_clock::duration period)
    : m_manager(manager), m_period(period) {}

void CZkRunControlThread::RequestStop() {
    {
        std::lock_guard lock(m_wakeMutex);
        m_stopAsked = true;
    }
    m_wake.notify_all();
}

void CZkRunControlThread::RunCreated() {
    {
        std::lock_guard lock(m_wakeMutex);
        m_newRun = true;
    }
    m_wake.notify_all();
}

bool CZkRunControlThread::StopAsked() {
    {
        std::lock_guard lock(m_wakeMutex);
        if (m_stopAsked)
            return true;
    }
    return IsCancelRequested();
}

bool CZkRunControlThread::WaitUntil(std::chrono::steady_clock::time_point end, bool forNewRuns) {
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait_until(lock, end, [&] { return m_stopAsked || (forNewRuns && m_newRun); });
    return !m_stopAsked;
}

bool CZkRunControlThread::TakeNewRun() {
    std::lock_guard lock(m_wakeMutex);
    return std::exchange(m_newRun, false);
}

int CZkRunControlThread::Run() {
    // A short grace period before the first cycle, cut short by a stop. A run made meanwhile is
    // looked for in the first cycle.
    if (!WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(250), false))
        return 0;
    projects::RunShareSchedule schedule(m_period);
    bool scanBusy = false;
    while (!StopAsked()) {
        const int percent = m_runPercent.load();
        const auto now = std::chrono::steady_clock::now();
        const projects::RunShareSchedule::Phase phase = schedule.At(percent, now);
        bool busy = ThrottleTasks(phase.run).busy;
        // New runs are looked for in the longer phase, where the time it takes matters least, and as
        // soon as one is made; one found in a run phase gets its first resume at once. A scan that met
        // a busy state looks again at the next retry, since the run it missed is announced only once.
        if (TakeNewRun() || scanBusy || phase.run == (percent > 50)) {
            const Pass scan = ScanForNewRuns();
            scanBusy = scan.busy;
            if (scan.found)
                busy = ThrottleTasks(phase.run).busy || busy;
        }
        const auto wake = (busy || scanBusy) ? std::min(phase.end, now + kBusyRetry) : phase.end;
        if (StopAsked() || !WaitUntil(wake, true))
            break;
    }
    for (ThrottledTask& task : m_tasks)
        LetGo(task);
    m_tasks.clear();
    return 0;
}

void CZkRunControlThread::LetGo(ThrottledTask& task) {
    if (task.resumeNext) {
        task.run.Resume();
        task.resumeNext = false;
    }
}

CZkRunControlThread::Pass CZkRunControlThread::ThrottleTasks(bool runPhase) {
    Pass pass;
    bool ended = false;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        uint64_t serial = 0;
        platform::ThreadHandle ignored;
        const CBkRunControl::RunView view = it->control->ViewRun(&serial, &ignored);
        // only a run that this phase changes needs a second look
        pass.busy = pass.busy || (view == CBkRunControl::RunView::Busy && it->resumeNext == runPhase);
        if (view == CBkRunControl::RunView::NoRun ||
            (view == CBkRunControl::RunView::Running && serial != it->serial)) {
            // The run has ended, or the project has started a newer one: nothing of this one is held.
            LetGo(*it);
            it = m_tasks.erase(it);
            ended = true;
            continue;
        }
        if (view == CBkRunControl::RunView::Running && it->resumeNext == runPhase) {
            if (runPhase)
                it->run.Resume();
            else
                it->run.Suspend();
            it->resumeNext = !runPhase;
        }
        ++it;
    }
    // The tens of megabytes the runs' buffers and catalogues took are not held while the program
    // waits for the next run (given back here, not at the end of the run that a caller waits for).
    if (ended && m_tasks.empty())
        platform::ReturnFreeHeapMemory();
    return pass;
}

CZkRunControlThread::Pass CZkRunControlThread::ScanForNewRuns() {
    Pass pass;
    m_manager.ForEachRunControl([this, &pass](const std::shared_ptr<CBkRunControl>& control) {
        uint64_t serial = 0;
        platform::ThreadHandle run;
        const CBkRunControl::RunView view = control->ViewRun(&serial, &run);
        pass.busy = pass.busy || view == CBkRunControl::RunView::Busy;
        if (view != CBkRunControl::RunView::Running)
            return;
        const bool known = std::any_of(m_tasks.begin(), m_tasks.end(),
                                       [&](const ThrottledTask& task) { return task.control == control && task.serial == serial; });
        if (!known) {
            m_tasks.push_back(ThrottledTask{control, run, serial, true});
            pass.found = true;
        }
    });
    return pass;
}
