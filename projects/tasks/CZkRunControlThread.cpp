#include "projects/tasks/CZkRunControlThread.h"

#include <algorithm>
#include <chrono>
#include <utility>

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
    while (!StopAsked()) {
        const int percent = m_runPercent.load();
        const projects::RunShareSchedule::Phase phase = schedule.At(percent, std::chrono::steady_clock::now());
        ThrottleTasks(phase.run);
        // New runs are looked for in the longer phase, where the time it takes matters least, and as
        // soon as one is made; one found in a run phase gets its first resume at once.
        const bool newRun = TakeNewRun();
        if ((newRun || phase.run == (percent > 50)) && ScanForNewRuns())
            ThrottleTasks(phase.run);
        if (StopAsked() || !WaitUntil(phase.end, true))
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

void CZkRunControlThread::ThrottleTasks(bool runPhase) {
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        uint64_t serial = 0;
        platform::ThreadHandle ignored;
        const CBkRunControl::RunView view = it->control->ViewRun(&serial, &ignored);
        if (view == CBkRunControl::RunView::NoRun ||
            (view == CBkRunControl::RunView::Running && serial != it->serial)) {
            // The run has ended, or the project has started a newer one: nothing of this one is held.
            LetGo(*it);
            it = m_tasks.erase(it);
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
}

bool CZkRunControlThread::ScanForNewRuns() {
    bool found = false;
    m_manager.ForEachRunControl([this, &found](const std::shared_ptr<CBkRunControl>& control) {
        uint64_t serial = 0;
        platform::ThreadHandle run;
        if (control->ViewRun(&serial, &run) != CBkRunControl::RunView::Running)
            return;
        const bool known = std::any_of(m_tasks.begin(), m_tasks.end(),
                                       [&](const ThrottledTask& task) { return task.control == control && task.serial == serial; });
        if (!known) {
            m_tasks.push_back(ThrottledTask{control, run, serial, true});
            found = true;
        }
    });
    return found;
}
