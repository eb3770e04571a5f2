/*
 * Supplies the run with its disc recorder and target writer, and with the one way a cancel leaves
 * the run. RunCancellation builds the exception and ThrowCancelled throws it, so code that must
 * hold the exception for later can do so with the same state changes.
 */
#include "engine/run/CZkBackupThread.h"

#include "engine/worker/CZkBackupThreadException.h"
#include "platform/burn/DiscDevices.h"
#include "platform/burn/LibburnRecorder.h"
#include "projects/tasks/CBkRunControl.h"

std::vector<std::string> CZkBackupThread::ListRecorderAddresses() {
    std::vector<std::string> addresses;
    for (const platform::DiscDevice& device : platform::ListDiscDevices())
        addresses.push_back(device.address);
    return addresses;
}

std::shared_ptr<platform::DiscRecorder> CZkBackupThread::MakeDiscRecorder(const std::string& address) {
    return std::make_shared<platform::LibburnRecorder>(platform::ListDiscDevices(), address);
}

std::unique_ptr<CZkBkRunTarget> CZkBackupThread::MakeTarget() {
    CZkBkRunTarget::Owner& owner = *this;
    return std::make_unique<CZkBkRunTarget>(owner, *m_request.project, *m_request.runControl);
}

void CZkBackupThread::SayInLog(int level, const std::string& text) {
    Log(level, text);
    FlushLog();
}

void CZkBackupThread::ThrowCancelled() { throw RunCancellation(); }

CZkBackupThreadException CZkBackupThread::RunCancellation() {
    // A stop request that ended the wait is answered here: it must not cancel the next run.
    m_request.runControl->GetStopEvent().ResetEvent();
    // Set before anything is thrown, because CloseAndPlaceArchive tests this code to drop the
    // archive, and the stop event, just reset, no longer tells of the cancel.
    m_resultCode = kResultCancelled;
    return CZkBackupThreadException(kCancelText);
}
