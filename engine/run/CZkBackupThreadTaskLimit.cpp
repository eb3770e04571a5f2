#include "engine/run/CZkBackupThread.h"

#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

// Only runs that a schedule started count against the limit; the user's own starts never wait.
void CZkBackupThread::LimitTaskAmount() {
    const CZkBkConfig& config = m_project->GetConfig();
    CBkProjectOwner* owner = m_project->GetOwner();
    if (m_scheduleId != 0 && config.bLimitMaxTaskAmount == 1 && owner) {
        m_taskSemaphore = owner->GetTaskSemaphore();
        if (m_taskSemaphore) {
            Log(kLogGeneral, "Check task amount limit (" + std::to_string(config.nLimitTaskAmount) + ")");
            FlushLog();
            // Woken by a slot given back or by a stop request, which the cancel test then turns
            // into the end of the run.
            while (!m_taskSemaphore->WaitUnless(m_runControl->GetStopEvent()))
                ThrowIfUserBreak();
            m_taskSlotHeld = true;
            Log(kLogGeneral, "Check task amount limit - Completo");
            FlushLog();
        }
    }
    ThrowIfUserBreak();
}
