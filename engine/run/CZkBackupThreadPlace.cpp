#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/SpanishErrors.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

CZkBkPlacement CZkBackupThread::CloseAndPlaceArchive(CZkBkOpenedArchive& opened, CZkBkWritten written) {
    platform::ArchiveObject& archive = opened.Archive();
    CZkBkTargetWriter& writer = *m_targetWriter;
    // The names as they stand: a disk change moves them.
    const engine::ArchiveNames& names = writer.Names();
    if (m_resultCode == kResultCancelled || IsUserBreak()) {
        try {
            archive.ArchiveClose(platform::ArchiveCloseMode::normal);
        } catch (const std::exception&) {
            archive.ArchiveClose(platform::ArchiveCloseMode::afterException);  // it goes anyway
        }
        writer.DeleteArchive();
        ThrowCancelled();
    }

    // Before the archive is named and the catalogue and the index name it.
    CheckOwnFolders();
    try {
        archive.ArchiveClose(platform::ArchiveCloseMode::normal, false);
    } catch (const platform::CZipException& e) {
        const CZkBkTargetWriter::Stop writerStop = writer.GetStopReason();
        const bool cancelled = writerStop == CZkBkTargetWriter::Stop::Cancelled ||
                               (writerStop == CZkBkTargetWriter::Stop::None &&
                                e.m_iCause == platform::CZipException::abortedSafely);
        const std::string message =
            writerStop == CZkBkTargetWriter::Stop::Failed
                ? writer.GetStopText()
                : "Error al cerrar un archivo:     " +
                      common::SpanishErrorText(platform::ArchiveError(e, "closing", names.temporaryName));
        if (!cancelled)
            archive.ArchiveClose(platform::ArchiveCloseMode::afterFailure);
        writer.DeleteArchive();
        if (cancelled)
            ThrowCancelled();
        Fail(message, false);
    } catch (const CZkBackupThreadException&) {
        writer.DeleteArchive();
        throw;  // a question of the target writer ended the run; its thrower logged why
    } catch (const std::exception& e) {
        writer.DeleteArchive();
        Fail("Error al cerrar archivoZIP [" + names.temporaryName + "]: " + common::UnexpectedEndReason(std::current_exception()),
             false);
    }

    if (written.failure)
        throw *written.failure;

    if (written.empty) {
        writer.DeleteArchive();
        Log(kLogWarning, "No hay nuevo, arch [" + names.finalName + "] no creado");
        FlushLog();
        return CZkBkPlacement::Dropped;
    }

    if (!writer.PlaceArchive(0)) {
        // Not on its target: the run failed, whatever the parts before it did.
        Fail(m_request.project->Target.iTargetType == projects::TargetType::RemovableDrive
                 ? "Error al guardar   [" + names.finalName + "] a la Unidad Extra."
                 : "Error al renombrar [" + names.finalName + "]");
    }

    const platform::Status swapped = SwapCatalogue(opened.newCatalogueFile);

    if (m_request.project->Target.iTargetType == projects::TargetType::BackupFolder) {
        CBkArchiveIndex* index = m_request.project->GetOwner() ? m_request.project->GetOwner()->GetArchiveIndex() : nullptr;
        if (!index || !index->AddArchive(m_request.project->GetName(), names.finalName)) {
            Log(kLogError, "Error al agregar   [" + names.finalName + "] a lista ZarariVezurer");
            FlushLog();
        } else if (!index->Save()) {
            Log(kLogError, "Failed saving of ZarariVezurer list");
            FlushLog();
        }
    }

    if (!swapped) {
        // The archive is in place but the catalogue still describes the run before it: the next
        // run backs the same files up again, and the user must know this one did not complete.
        Fail("Failed replacing the files list [" + CataloguePath() + "]: " + common::SpanishErrorText(swapped.GetError()));
    }
    Log(kLogGeneral, "Backup exitoso de archiv [" + names.finalName + "]");
    FlushLog();
    return CZkBkPlacement::Placed;
}

platform::Status CZkBackupThread::SwapCatalogue(const std::string& newCatalogueFile) {
    if (m_request.project->PrjType != projects::BackupType::Incremental && !m_request.fullBackup) {
        // A differential run keeps the full backup's catalogue.
        common::DeleteFileIfExists(newCatalogueFile);
        return {};
    }
    // Renamed over the old file: the project has the old catalogue or the new one, never none. The
    // new one is made beside it, so it is moved rather than copied (a large catalogue is read and
    // written again for nothing); where that is refused (another file system), a copy is written
    // beside the old file and renamed over it.
    const std::string catalogue = CataloguePath();
    platform::Status moved = platform::ReplaceFileWith(catalogue, newCatalogueFile);
    if (!moved)
        moved = platform::CopyFileAtomic(newCatalogueFile, catalogue);
    if (moved)
        common::DeleteFileIfExists(newCatalogueFile);
    return moved;
}
