#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "platform/zip/ArchiveObject.h"

void CZkBackupThread::CleanUp() {
    // The snapshots go whatever the result: the archive is written by now, or will never be.
    ReleaseShadowCopies();
    // The new catalogue is gone once it became the project's; in every other case it is of no use.
    if (!m_newCatalogueFile.empty() && common::FileExists(m_newCatalogueFile) &&
        !common::DeleteFileIfExists(m_newCatalogueFile)) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
    if (m_resultCode == kResultOk)
        return;
    if (m_archive)
        m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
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
