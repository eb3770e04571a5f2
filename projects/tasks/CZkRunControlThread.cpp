#include "projects/tasks/CZkRunControlThread.h"

#include <algorithm>
#include <chrono>

#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/RunShareSchedule.h"

CZkRunControlThread::CZkRunControlThread(CBkProjectManager& manager) : m_manager(manager) {}

bool CZkRunControlThread::StopAsked() { return m_stopEvent.IsSet() || IsCancelRequested(); }

int CZkRunControlThread::Run() {
    // A short grace period before the first cycle, cut short by a stop.
    if (m_stopEvent.Wait(250) == platform::WaitResult::Signalled)
        return 0;
    projects::RunShareSchedule schedule;
    while (!StopAsked()) {
        const int percent = m_runPercent.load();
        const projects::RunShareSchedule::Phase phase = schedule.At(percent, std::chrono::steady_clock::now());
        ThrottleTasks(phase.run);
        // New runs are looked for in the longer phase, where the time it takes matters least.
        if (phase.run == (percent > 50))
            ScanForNewRuns();
        if (StopAsked())
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(phase.end - std::chrono::steady_clock::now());
        if (m_stopEvent.Wait(static_cast<uint32_t>(std::max<int64_t>(left.count(), 0))) == platform::WaitResult::Signalled)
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

void CZkRunControlThread::ScanForNewRuns() {
    m_manager.ForEachRunControl([this](const std::shared_ptr<CBkRunControl>& control) {
        uint64_t serial = 0;
        platform::ThreadHandle run;
        if (control->ViewRun(&serial, &run) != CBkRunControl::RunView::Running)
            return;
        const bool known = std::any_of(m_tasks.begin(), m_tasks.end(),
                                       [&](const ThrottledTask& task) { return task.control == control && task.serial == serial; });
        if (!known)
            m_tasks.push_back(ThrottledTask{control, run, serial, true});
    });
}
