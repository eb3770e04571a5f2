#include "engine/run/CZkBackupThread.h"

void CZkBackupThread::CleanUp() {
    // The snapshots go whatever the result: the archive is written by now, or will never be.
    ReleaseShadowCopies();
    if (m_resultCode == kResultOk)
        return;
    // A stopped or failed run leaves no part of its archive behind: the parts waiting for their disk
    // and, when it was written under a temporary name, the archive with its volumes.
    if (!DeleteTempFiles()) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
    if (!m_temporaryArchiveName.empty() && m_temporaryArchiveName != m_finalArchiveName &&
        !DeleteArchiveFiles(m_temporaryArchiveName)) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
}
