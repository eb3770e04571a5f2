#include "engine/run/CZkBackupThread.h"

#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

// Only runs that a schedule started count against the limit; the user's own starts never wait.
void CZkBackupThread::LimitTaskAmount() {
    const CZkBkConfig& config = m_request.project->GetConfig();
    CBkProjectOwner* owner = m_request.project->GetOwner();
    if (m_request.scheduleId != 0 && config.bLimitMaxTaskAmount == 1 && owner) {
        m_taskSlots = owner->GetTaskSlots();
        if (m_taskSlots) {
            Log(kLogGeneral, "Check task amount limit (" + std::to_string(config.nLimitTaskAmount) + ")");
            FlushLog();
            // The wait is a pause point: a paused run leaves a freed slot to the others and asks
            // again once resumed; a stop ends the wait (the cancel test turns it into the end of
            // the run).
            for (;;) {
                const CBkTaskSlots::Wait waited =
                    m_taskSlots->Take(m_request.runControl->GetStopEvent(), [this] { return m_threadHandle.SuspendCount() > 0; });
                if (waited == CBkTaskSlots::Wait::Taken)
                    break;
                ThrowIfUserBreak();
            }
            m_taskSlotHeld = true;
            Log(kLogGeneral, "Check task amount limit - Completo");
            FlushLog();
        }
    }
    ThrowIfUserBreak();
}
