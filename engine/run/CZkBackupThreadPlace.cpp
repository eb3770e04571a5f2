#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

void CZkBackupThread::CloseAndPlaceArchive() {
    if (m_nothingNew || !m_archive)
        return;  // the run ended early: no archive was made
    std::optional<CZkBackupThreadException> pending = std::move(m_pendingException);
    m_pendingException.reset();

    if (m_resultCode == kResultCancelled || IsUserBreak()) {
        try {
            m_archive->ArchiveClose(platform::ArchiveCloseMode::normal);
        } catch (const std::exception&) {
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);  // it goes anyway
        }
        TakeWriterNames();
        DeleteArchiveFiles(m_temporaryArchiveName);
        m_resultCode = kResultCancelled;
        throw CZkBackupThreadException(kCancelText);
    }

    try {
        m_archive->ArchiveClose(platform::ArchiveCloseMode::normal, false);
        TakeWriterNames();
    } catch (const platform::CZipException& e) {
        const CZkBkTargetWriter::Stop writerStop =
            m_targetWriter ? m_targetWriter->GetStopReason() : CZkBkTargetWriter::Stop::None;
        const bool cancelled = writerStop == CZkBkTargetWriter::Stop::Cancelled ||
                               (writerStop == CZkBkTargetWriter::Stop::None &&
                                e.m_iCause == platform::CZipException::abortedSafely);
        const std::string message = writerStop == CZkBkTargetWriter::Stop::Failed
                                        ? m_targetWriter->GetStopText()
                                        : "Error al cerrar un archivo:     " + platform::ArchiveErrorText(e);
        if (!cancelled)
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterFailure);
        TakeWriterNames();
        DeleteArchiveFiles(m_temporaryArchiveName);
        if (cancelled) {
            m_resultCode = kResultCancelled;
            throw CZkBackupThreadException(kCancelText);
        }
        Log(kLogFailure, message);
        FlushLog();
        m_resultCode = kResultFailed;
        throw CZkBackupThreadException(message);
    } catch (const CZkBackupThreadException&) {
        TakeWriterNames();
        DeleteArchiveFiles(m_temporaryArchiveName);
        throw;  // a question of the target writer ended the run; its thrower logged why
    } catch (const std::exception& e) {
        TakeWriterNames();
        DeleteArchiveFiles(m_temporaryArchiveName);
        Log(kLogFailure, std::string("Error al cerrar archivoZIP: ") + e.what());
        FlushLog();
        m_resultCode = kResultFailed;
        throw CZkBackupThreadException("Error al cerrar archivoZIP");
    }

    if (pending)
        throw *pending;

    if (!m_catalogueChanged && m_newFileCount == 0) {
        TakeWriterNames();
        DeleteArchiveFiles(m_temporaryArchiveName);
        Log(kLogWarning, "No hay nuevo, arch [" + m_finalArchiveName + "] no creado");
        FlushLog();
        m_resultCode = kResultOk;
        return;
    }

    if (!m_targetWriter)
        CreateTargetWriter();
    if (!m_targetWriter->PlaceArchive(0)) {
        // Not on its target: the run failed, whatever the parts before it did.
        Fail(m_project->Target.iTargetType == projects::TargetType::RemovableDrive
                 ? "Error al guardar   [" + m_finalArchiveName + "] a la Unidad Extra."
                 : "Error al renombrar [" + m_finalArchiveName + "]");
    }

    std::string catalogueFailure;
    const bool swapped = SwapCatalogue(catalogueFailure);

    if (m_project->Target.iTargetType == projects::TargetType::BackupFolder) {
        CBkArchiveIndex* index = m_project->GetOwner() ? m_project->GetOwner()->GetArchiveIndex() : nullptr;
        if (!index || !index->AddArchive(m_project->GetName(), m_finalArchiveName)) {
            Log(kLogError, "Error al agregar   [" + m_finalArchiveName + "] a lista ZarariVezurer");
            FlushLog();
        } else if (!index->Save()) {
            Log(kLogError, "Failed saving of ZarariVezurer list");
            FlushLog();
        }
    }

    if (!swapped) {
        // The archive is in place but the catalogue still describes the run before it: the next
        // run backs the same files up again, and the user must know this one did not complete.
        m_runControl->SetState(CBkRunControl::kFailed, 0);
        m_resultCode = kResultFailed;
        throw CZkBackupThreadException(catalogueFailure);
    }
    Log(kLogGeneral, "Backup exitoso de archiv [" + m_finalArchiveName + "]");
    FlushLog();
    m_resultCode = kResultOk;
}

bool CZkBackupThread::SwapCatalogue(std::string& failure) {
    const std::string catalogue = m_project->GetFolderPath() + "/" + kCatalogueName;
    if (m_project->PrjType != projects::BackupType::Incremental && !m_fullBackup) {
        // A differential run keeps the full backup's catalogue.
        common::DeleteFileIfExists(m_newCatalogueFile);
        return true;
    }
    // Renamed over the old file: the project has the old catalogue or the new one, never none. The
    // new one is made beside it, so it is moved rather than copied (a large catalogue is read and
    // written again for nothing); where that is refused (another file system), a copy is written
    // beside the old file and renamed over it.
    platform::Status moved = platform::ReplaceFileWith(catalogue, m_newCatalogueFile);
    if (!moved)
        moved = platform::CopyFileAtomic(m_newCatalogueFile, catalogue);
    if (moved) {
        common::DeleteFileIfExists(m_newCatalogueFile);
        return true;
    }
    failure = "Failed replacing the files list [" + catalogue + "]: " + moved.GetError().Text();
    Log(kLogFailure, failure);
    FlushLog();
    return false;
}
