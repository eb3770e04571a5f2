/*
 * Prepares the archive that a run writes into: checks the folders, clears the temporary archive,
 * lets the target writer begin, opens the volumes, then sets encryption, compression and the extra
 * entries. The result goes to the caller, and later to CloseAndPlaceArchive, which closes and
 * places it. A null result means there was nothing new to store; failures and cancels leave by
 * exception.
 */
#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/worker/CZkBackupThreadException.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"

namespace {

// The compression level the project's flags word asks for.
int CompressionLevel(uint32_t detectChanges) {
    // Masked first, so other bits of the flags word cannot disturb the choice; a value outside the
    // three named ones gives -1.
    switch (detectChanges & projects::DetectChanges::kCompressionMask) {
    case projects::DetectChanges::kCompressionStore:
        return 0;
    case projects::DetectChanges::kCompressionFast:
        return 1;
    case projects::DetectChanges::kCompressionHigh:
        return 9;
    default:
        return -1;
    }
}

}  // namespace

std::unique_ptr<CZkBkOpenedArchive> CZkBackupThread::OpenArchive(const CZkBkSelection& selection,
                                                                 const CZkBkArchiveKey& key) {
    // The run's folders as they stand now: the collect may have taken long.
    CheckOwnFolders();
    // Left before any folder is made or archive deleted, so a run with nothing new touches
    // neither. The warning still counts towards the notices.
    if (selection.NothingNew()) {
        Log(kLogWarning, "Sin archivos nuevos[" + m_targetWriter->Names().finalName + "] no creado");
        FlushLog();
        return nullptr;
    }
    const std::string projectFolder =
        common::AddBackslash(m_request.project->GetConfig().BackupFolder) + m_request.project->GetName() + "/";
    if (!common::IsValidPath(projectFolder)) {
        if (const platform::Status made = platform::MakeFolders(projectFolder); !made)
            Fail("Failed create folder [" + projectFolder + "]: " + common::SpanishReason(made.GetError()));
    }
    ThrowIfUserBreak();
    // Has to succeed before the open below, which creates its volumes under the same temporary
    // name.
    if (!m_targetWriter->DeleteArchive())
        Fail("Failed erasing of temp file [" + m_targetWriter->Names().temporaryName + "]");

    // A full first disk is changed here, before the archive opens: the names and the sizing then
    // follow the new disk.
    if (!m_targetWriter->Begin()) {
        if (m_targetWriter->GetStopReason() == CZkBkTargetWriter::Stop::Cancelled)
            ThrowCancelled();
        Fail(m_targetWriter->GetStopText());
    }
    const engine::ArchiveNames& names = m_targetWriter->Names();
    const engine::VolumeSizing& sizing = m_targetWriter->Sizing();
    auto opened = std::make_unique<CZkBkOpenedArchive>(m_byteSink, *m_targetWriter);
    platform::ArchiveObject& archive = opened->Archive();
    // Used only when ArchiveOpen returns false without throwing; an exception replaces it with its
    // own reason.
    std::string why = "el archivo ya está abierto";
    bool isOpen = true;
    try {
        isOpen = archive.ArchiveOpen(names.temporaryName, platform::ArchiveOpenMode::createVolumes, sizing.volumeSize,
                                     sizing.firstVolumeShortfall);
    } catch (const platform::CZipException& e) {
        isOpen = false;
        why = common::SpanishErrorText(platform::ArchiveError(e, "creating", names.temporaryName));
    }
    if (!isOpen)
        Fail("Failed create ZipFile [" + names.temporaryName + "]: " + why);
    const std::string tempFolder = m_request.project->GetConfig().GetTempFolder();
    archive.ArchiveSetTempFolder(tempFolder, true);

    // The open may have taken a while, so a stop is asked for again; from here on there is an open
    // archive to drop before the throw.
    if (IsUserBreak()) {
        DropArchive(*opened);
        ThrowCancelled();
    }

    // Done before the archive is handed back for writing, so that entries are added with the
    // password already set.
    EncryptArchive(archive, key, *selection.catalogue);
    opened->compressionLevel = CompressionLevel(m_request.project->uDetectChanges);

    // The descriptor is passed only if the project file was opened; otherwise the entry has just
    // its path to go by.
    opened->extraEntries.push_back({kProjectFileName, m_request.project->GetFolderPath() + "/" + kProjectFileName,
                                    m_projectFile.fd ? &m_projectFile : nullptr});
    // Made in the temporary folder, never in a place another user could have prepared.
    opened->newCatalogueFile = platform::MakeTempFile(tempFolder, NewCatalogueFilePrefix(), ".tmp");
    // An empty name is the failure sign here. The prefix and the ".tmp" ending must match what
    // DeleteNewCatalogueLeftovers looks for, or files left by a crash would never be removed.
    if (opened->newCatalogueFile.empty())
        Fail("Archive read - can't get temporary name for files list", false);
    // The same file serves twice: as an entry of the archive and, once that is placed, as the one
    // SwapCatalogue moves over the project's catalogue or, for a differential run, deletes.
    opened->extraEntries.push_back({kCatalogueName, opened->newCatalogueFile});
    return opened;
}

void CZkBackupThread::EncryptArchive(platform::ArchiveObject& archive, const CZkBkArchiveKey& key,
                                     CBkProjectFileList& catalogue) {
    // Without a password the encryption type is not passed on either; ReadArchiveKey reads that
    // setting only when there is a password.
    if (!key.HasPassword())
        return;
    catalogue.PwdExists = 1;
    archive.ArchiveSetPassword(key.password);
    archive.ArchiveSetEncryption(key.encryption);
}
