#include "engine/run/CZkBackupThread.h"

#include <cinttypes>
#include <utility>
#include <vector>

#include "common/FilesFolders.h"
#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "platform/core/FileUtil.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

// Program texts used as formats.
constexpr int kSizeLimitText = 68;  // the selection is larger than an archive may be (GiB)

// The share of the bar that the selection pass covers.
constexpr int kSelectionStep = 10;

// The compression level the project's flags word asks for.
int CompressionLevel(uint32_t detectChanges) {
    switch (detectChanges & DetectChanges::kCompressionMask) {
    case DetectChanges::kCompressionStore:
        return 0;
    case DetectChanges::kCompressionFast:
        return 1;
    case DetectChanges::kCompressionHigh:
        return 9;
    default:
        return -1;
    }
}

}  // namespace

void CZkBackupThread::CloseIfUserBreak() {
    if (!IsUserBreak())
        return;
    DropArchive();
    ThrowCancelled();
}

void CZkBackupThread::CloseAndFail(const std::string& message, bool setFailedBit) {
    try {
        m_archive->ArchiveClose(platform::ArchiveCloseMode::normal);
    } catch (const std::exception&) {
        // The failure reported is the one that ended the stage; an archive that cannot even be
        // closed goes with the run's temporary files.
        m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
    }
    Fail(message, setFailedBit);
}

void CZkBackupThread::WriteArchive() {
    if (m_nothingNew)
        return;  // the presence check said so and logged it
    if (!m_archive)
        Fail("Failed create ZipFile [" + m_temporaryArchiveName + "]");

    m_archive->ArchiveSetTempFolder(m_project->GetConfig().GetTempFolder(), true);
    CloseIfUserBreak();
    if (m_extraEntries.empty()) {
        m_extraEntries.push_back({kProjectFileName, m_project->GetFolderPath() + "/" + kProjectFileName});
        if (m_newCatalogueFile.empty())
            m_newCatalogueFile = platform::MakeTempFile(m_project->GetFolderPath(), "Lis");
        if (m_newCatalogueFile.empty())
            Fail("Archive read - can't get temporary name for files list", false);
        m_extraEntries.push_back({kCatalogueName, m_newCatalogueFile});
    }

    // From here on a run exception waits for the archive to be closed; so does every other
    // failure, which fails the run instead of letting it place a half-written archive.
    try {
        uint64_t totalToStore = 0;
        SelectFiles(totalToStore);
        if (!m_catalogueChanged && m_newFileCount == 0)
            return;  // nothing to write: the closing stage drops the archive

        // Nothing looks files up in the catalogue while the archive grows, which is when memory runs
        // highest: its lookup indexes go (the next lookup, should there be one, makes them again).
        for (const auto& folder : m_catalogue->Folders)
            folder->ReleaseIndex();

        if (const platform::Status saved = SaveNewCatalogue(); !saved)
            CloseAndFail("Failed saving files list (wo CRC): " + saved.GetError().Text(), false);

        m_compressionLevel = CompressionLevel(m_project->uDetectChanges);
        const int end = m_project->Target.iTargetType == projects::TargetType::BackupFolder || m_inPlace ? 95 : 75;
        m_byteSink.SetRange(0, end, "Compressing : %s");
        m_byteSink.Notify(CZkBkByteProgressSink::kPartCount, std::string(), static_cast<int64_t>(m_newFileCount + 2));
        m_byteSink.Notify(CZkBkByteProgressSink::kRestart, std::string(), static_cast<int64_t>(totalToStore));

        StoreSelectedFiles();
        // The catalogue's save and the archive's closing follow, with the archive's directory at its
        // largest: what only the storing needed goes first.
        std::vector<std::pair<CBkFileEntry*, CBkFileListFolder*>>().swap(m_selectedFiles);
        m_previousCatalogue.reset();

        m_catalogue->PurgeDeleted();
        if (const platform::Status saved = SaveNewCatalogue(); !saved) {
            Log(kLogError, "Falla al guardar archivos(con CRC): " + saved.GetError().Text());
            FlushLog();
            // The file then holds the catalogue saved before the files, which lists every selected
            // file: right only when every one of them was stored.
            if (m_leftOutCount > 0)
                CloseAndFail("The files list would name " + std::to_string(m_leftOutCount) +
                                 " file(s) that are not in the archive: [" + m_finalArchiveName + "] not kept",
                             true);
        }
        CloseIfUserBreak();
        StoreExtraEntries();
    } catch (const CZkBackupThreadException& e) {
        m_pendingException = e;
    } catch (const std::exception& e) {
        const std::string message = std::string("Unexpected failure while writing the archive: ") + e.what();
        m_runControl->SetState(CBkRunControl::kFailed, 0);
        Log(kLogFailure, message);
        FlushLog();
        m_resultCode = kResultFailed;
        m_pendingException = CZkBackupThreadException(message);
    }
}

platform::Status CZkBackupThread::SaveNewCatalogue() {
    try {
        if (!m_catalogue->Save(m_newCatalogueFile, m_finalArchiveName))
            return m_catalogue->GetError();
    } catch (const std::exception& e) {
        return platform::Error("writing", m_newCatalogueFile, e.what());
    }
    return {};
}

void CZkBackupThread::SelectFiles(uint64_t& totalToStore) {
    uint64_t selectedFiles = 0;
    uint64_t selectedBytes = 0;
    m_selectedFiles.clear();
    m_newFileCount = 0;
    m_leftOutCount = 0;
    const auto publish = [&](int position) {
        m_runControl->SetState(0, 0, position, static_cast<int64_t>(selectedFiles), static_cast<int64_t>(selectedBytes));
    };
    m_runControl->SetState(CBkRunControl::kCheckingFiles, CBkRunControl::kInitialising, 0, 0, 0);
    const int roots = m_project->GetRootCount();
    int rootCounter = 0;
    for (int r = 0; r < roots; ++r) {
        const double base = static_cast<double>(rootCounter) * kSelectionStep / roots;
        publish(static_cast<int>(base));
        CloseIfUserBreak();
        CBkFileListFolder* folder = m_catalogue->FindFolderById(static_cast<uint32_t>(m_project->GetRoot(r)->GetId()));
        if (!folder)
            continue;
        uint64_t n = 0;
        for (CBkFileEntry& entry : folder->EditEntries()) {
            CloseIfUserBreak();
            if (entry.ArchiveNumber != 0)
                continue;
            if (static_cast<uint64_t>(entry.Size) > kArchiveSizeLimit) {
                // Alone larger than any archive may be: every run of the project would fail on it.
                // It is left out, and the rest is stored.
                Log(kLogWarning, "File larger than an archive may be (" + common::FormatSize(static_cast<uint64_t>(entry.Size), "%M") +
                                     "), left out [" + common::AddBackslash(folder->Path) + entry.Folder + entry.FileName + "]");
                FlushLog();
                ForgetSelection(entry, *folder);
                continue;
            }
            ++n;
            totalToStore += static_cast<uint64_t>(entry.Size);
        }
        if (totalToStore > kArchiveSizeLimit) {
            const double gib = static_cast<double>(totalToStore) / 1024 / 1024 / 1024;
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
            Fail(common::FillProgramText(kSizeLimitText, {common::FormatText("%.2f", gib)}));
        }
        folder->AssignUniqueName(-1);
        if (n > 0) {
            uint64_t k = 0;
            for (CBkFileEntry& entry : folder->EditEntries()) {
                publish(static_cast<int>(base + static_cast<double>(k) * kSelectionStep / (static_cast<double>(roots) * n)));
                CloseIfUserBreak();
                if (entry.ArchiveNumber != 0 || entry.State == projects::EntryState::Delete)
                    continue;  // not to be stored, or left out above
                CBkFileListFolder::SetHashes(entry);
                m_selectedFiles.emplace_back(&entry, folder);
                CloseIfUserBreak();
                ++m_newFileCount;
                ++selectedFiles;
                selectedBytes += static_cast<uint64_t>(entry.Size);
                ++k;
            }
        }
        ++rootCounter;
    }
    Log(kLogGeneral, common::FormatText("New files - %" PRIu64 ", Size - %s", selectedFiles,
                                        common::FormatSize(selectedBytes, "%M (%B %b)").c_str()));
    FlushLog();
    m_runControl->SetState(0, CBkRunControl::kCheckingFiles | CBkRunControl::kInitialising, 0, 0, 0);
}

void CZkBackupThread::StoreExtraEntries() {
    if (m_passwordSet) {
        // project.cfg and the catalogue stay readable without the password
        m_archive->ArchiveSetPassword();
        m_archive->ArchiveSetEncryption(platform::ArchiveEncryption::none);
    }
    for (const CZkBkExtraEntry& extra : m_extraEntries) {
        bool stored = false;
        std::string message;
        try {
            stored = m_archive->ArchiveAddFile(extra.path, extra.name, m_compressionLevel, 7, 65536);
            if (!stored)
                message = "Error al copiar el archivo configuración: the archive is not open for writing";
        } catch (const platform::CZipException& e) {
            message = "Error al copiar el archivo configuración: " + platform::ArchiveErrorText(e);
            if (e.m_iCause != platform::CZipException::abortedSafely)
                m_archive->ArchiveCloseNewEntry(true);
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
        } catch (const std::exception& e) {
            message = "Error interno al copiar archivo de configuración   [" + extra.path + "] " + e.what();
            m_archive->ArchiveCloseNewEntry(true);
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
        }
        if (stored)
            continue;
        Log(kLogFailure, "Falló el backup de la configuración  [" + extra.path + "]");
        FlushLog();
        Log(kLogFailure, message);
        FlushLog();
        m_resultCode = kResultFailed;
        throw CZkBackupThreadException(message);
    }
}
