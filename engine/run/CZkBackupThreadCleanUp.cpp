#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/zip/ArchiveObject.h"

void CZkBackupThread::CleanUp(CZkBkOpenedArchive* archive) {
    // The snapshots go whatever the result: the archive is written by now, or will never be.
    ReleaseShadowCopies();
    // So does the disc recorder: the notices and the power-off wait must not keep the drive from
    // other programs.
    if (m_targetWriter)
        m_targetWriter->ReleaseRecorder();
    // The new catalogue is gone once it became the project's; in every other case it is of no use.
    const std::string newCatalogue = archive ? archive->newCatalogueFile : std::string();
    if (!newCatalogue.empty() && common::FileExists(newCatalogue) && !common::DeleteFileIfExists(newCatalogue)) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
    if (m_resultCode == kResultOk)
        return;
    if (archive)
        archive->Archive().ArchiveClose(platform::ArchiveCloseMode::afterException);
    // A stopped or failed run leaves no part of its archive behind: the parts it placed on the disk
    // in hand or in the target folder, the parts waiting for their disc and, when it was written
    // under a temporary name, the archive with its volumes (where the last disk holds them).
    // Nor through a program folder that has been replaced: what stands at its path now is not the
    // run's.
    if (!m_targetWriter || m_ownFoldersRefused)
        return;
    if (!m_targetWriter->RemoveUnplaced()) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
    if (!m_targetWriter->DeleteArchive()) {
        Log(kLogWarning, "Failed - Erasing temp files");
        FlushLog();
    }
}
