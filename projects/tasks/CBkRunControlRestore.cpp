#include "projects/tasks/CBkRunControl.h"

#include "projects/project/CBkProject.h"

using platform::ScopedLock;
using platform::Time;

bool CBkRunControl::HoldForRestore() {
    // The slot a run takes as it starts: while the restore has it, every start (scheduled or by
    // hand) finds the project busy and gives up, as it does while the previous run ends.
    if (m_startSemaphore.Wait(0) != platform::WaitResult::Signalled)
        return false;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        m_scheduleBeforeRestore = m_project->bScheduleEnable;
        m_project->bScheduleEnable = false;
        RebuildScheduleLocked(Time::Now());
        m_timesChanged = true;
    }
    SetState(kRestoring, 0);
    return true;
}

void CBkRunControl::ReleaseRestoreHold(bool projectReloaded) {
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        // A project loaded again from a restored project.cfg keeps the schedule switch it read.
        if (!projectReloaded)
            m_project->bScheduleEnable = m_scheduleBeforeRestore;
        RebuildScheduleLocked(Time::Now());
        m_timesChanged = true;
    }
    SetState(0, kRestoring);
    m_startSemaphore.Release();
}
