#include "engine/run/CZkBackupThread.h"

#include <chrono>
#include <thread>

#include "projects/tasks/CBkRunControl.h"

void CZkBackupThread::Finish() {
    m_request.runControl->SetState(0, 0, 100);
    // Lets the monitor show the full bar before the project turns idle. The run's log lines, written
    // as they came, are made durable meanwhile.
    const auto fullBarShown = std::chrono::steady_clock::now();
    FlushLogToDisk();
    std::this_thread::sleep_until(fullBarShown + std::chrono::milliseconds(10));
    m_request.runControl->SetState(0, CBkRunControl::kRunning);
    m_request.runControl->ReleaseStartSemaphore();
    if (m_taskSlotHeld) {
        m_taskSlots->Release();
        m_taskSlotHeld = false;
    }
}
