#include "engine/run/CZkBackupThread.h"

#include "common/TimeSizeSystem.h"
#include "platform/core/Drives.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

void CZkBackupThread::LockCriticalResources() {
    uint32_t wanted = 0;
    int index = 0;
    // The same test by which the run decides to take shadow copies.
    if (m_request.project->bEnableLocked && !common::IsWow64ProcessDyn()) {
        Log(kLogGeneral, "Critical resource[" + std::to_string(index++) + "] - VSS");
        FlushLog();
        wanted |= CZkCriticalResources::kShadowCopy;
    }
    // A disc that the run burns through the recording engine, rather than writes like a removable disk.
    const CDiskDrive& drive = m_request.project->Target.drive;
    if (m_request.project->Target.iTargetType == projects::TargetType::RemovableDrive &&
        drive.DriveType == platform::DriveType::CdRom && (drive.DirectWrite == 0 || drive.AutoDetectOff == 0)) {
        Log(kLogGeneral, "Critical resource[" + std::to_string(index++) + "] - DVD engine");
        FlushLog();
        wanted |= CZkCriticalResources::kDiscEngine;
    }
    if (wanted == 0)
        return;

    Log(kLogGeneral, "Critical resources - Try to lock ");
    FlushLog();
    // Woken when another run gives them back or by a stop request. The wait is a pause point: a
    // paused run takes nothing and asks again once resumed.
    for (;;) {
        m_criticalLock = m_criticalResources->Acquire(wanted, &m_request.runControl->GetStopEvent(), platform::kInfinite,
                                                      [this] { return m_threadHandle.SuspendCount() > 0; });
        if (m_criticalLock.IsLocked())
            break;
        ThrowIfUserBreak();
    }
    Log(kLogGeneral, "Critical resources - Success request");
    FlushLog();
}
