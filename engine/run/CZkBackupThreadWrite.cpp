#include "engine/run/CZkBackupThread.h"

#include <cinttypes>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/FilesFolders.h"
#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "engine/run/AddOneVersion.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/RunStoreQueue.h"
#include "engine/run/StoredVersionNote.h"
#include "platform/core/FileUtil.h"
#include "platform/core/OpenFileLimit.h"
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

}  // namespace

void CZkBackupThread::CloseIfUserBreak(CZkBkOpenedArchive& archive) {
    if (!IsUserBreak())
        return;
    DropArchive(archive);
    ThrowCancelled();
}

void CZkBackupThread::CloseAndFail(CZkBkOpenedArchive& archive, const std::string& message, bool setFailedBit) {
    try {
        archive.Archive().ArchiveClose(platform::ArchiveCloseMode::normal);
    } catch (const std::exception&) {
        // The failure reported is the one that ended the stage; an archive that cannot even be
        // closed goes with the run's temporary files.
        archive.Archive().ArchiveClose(platform::ArchiveCloseMode::afterException);
    }
    Fail(message, setFailedBit);
}

CZkBkWritten CZkBackupThread::WriteArchive(CZkBkSelection selection, CZkBkOpenedArchive& archive) {
    CBkProjectFileList& catalogue = *selection.catalogue;
    archive.Archive().ArchiveSetTempFolder(m_request.project->GetConfig().GetTempFolder(), true);
    CloseIfUserBreak(archive);

    // From here on a run exception waits for the archive to be closed; so does every other
    // failure, which fails the run instead of letting it place a half-written archive.
    CZkBkWritten written;
    try {
        CZkBkArchiveContents contents = SelectFiles(archive, selection);
        // The collect's list is done with; its roots stay, which the contents point at.
        std::vector<CZkBkSelectedFile>().swap(selection.files);
        if (!selection.catalogueChanged && contents.files.empty()) {
            written.empty = true;  // nothing to write: the closing stage drops the archive
            return written;
        }

        // Nothing looks files up in the catalogue while the archive grows, which is when memory runs
        // highest: its lookup indexes go (the next lookup, should there be one, makes them again).
        for (const auto& folder : catalogue.Folders)
            folder->ReleaseIndex();

        // Folder entries go before the files, where unzip gives a folder its mode and owner.
        StoreFolderEntries(archive, contents);

        // The archive's workers begin on the first files while the catalogue is saved.
        std::optional<engine::RunStoreQueue> queue;
        queue.emplace(archive.Archive(), archive.compressionLevel, contents.files);
        queue->Begin();
        platform::Status saved = SaveNewCatalogue(catalogue, archive);
        // short of descriptors: the files opened ahead give theirs back, and the save is made again
        while (!saved && platform::IsWantOfDescriptors(saved.GetError().SystemCode()) && queue->GiveBackDescriptors())
            saved = SaveNewCatalogue(catalogue, archive);
        if (!saved) {
            queue.reset();
            CloseAndFail(archive, "Failed saving files list (wo CRC): " + common::SpanishErrorText(saved.GetError()), false);
        }

        const int end = m_request.project->Target.iTargetType == projects::TargetType::BackupFolder || KeepsArchiveInPlace() ? 95 : 75;
        m_byteSink.SetRange(0, end, "Compressing : %s");
        m_byteSink.Notify(CZkBkByteProgressSink::kPartCount, std::string(),
                          static_cast<int64_t>(contents.files.size() + 2));
        m_byteSink.Notify(CZkBkByteProgressSink::kRestart, std::string(), static_cast<int64_t>(contents.totalSize));

        StoreSelectedFiles(archive, contents, *queue);
        queue.reset();
        // The catalogue's save and the archive's closing follow, with the archive's directory at its
        // largest: what only the storing needed goes first.
        std::vector<CZkBkArchiveFile>().swap(contents.files);
        m_previousCatalogue.reset();

        catalogue.PurgeDeleted();
        if (const platform::Status saved = SaveNewCatalogue(catalogue, archive); !saved) {
            Log(kLogError, "Falla al guardar archivos(con CRC): " + common::SpanishErrorText(saved.GetError()));
            FlushLog();
            // The file then holds the catalogue saved before the files, which lists every selected
            // file: right only when every one of them was stored.
            if (m_leftOutCount > 0)
                CloseAndFail(archive,
                             "The files list would name " + std::to_string(m_leftOutCount) +
                                 " file(s) that are not in the archive: [" + m_targetWriter->Names().finalName + "] not kept",
                             true);
        }
        // The files are written: the disk takes them while the catalogue is stored. Asked only now: the
        // flush commits the file system's journal, which the catalogue's save, a rename, would wait for.
        archive.Archive().ArchiveFlushBehind();
        CloseIfUserBreak(archive);
        StoreExtraEntries(archive);
    } catch (const CZkBackupThreadException& e) {
        written.failure = e;
    } catch (const std::exception& e) {
        // Failed by the one protocol; its exception is held like the stage's own.
        try {
            Fail("Fallo inesperado al escribir el archivo: " + common::UnexpectedEndReason(std::current_exception()));
        } catch (const CZkBackupThreadException& failed) {
            written.failure = failed;
        }
    }
    return written;
}

platform::Status CZkBackupThread::SaveNewCatalogue(CBkProjectFileList& catalogue,
                                                   const CZkBkOpenedArchive& archive) {
    try {
        // A scratch file: SwapCatalogue flushes it as it puts it in place.
        if (!catalogue.Save(archive.newCatalogueFile, m_targetWriter->Names().finalName,
                            platform::AtomicFile::Durability::failureSafe))
            return catalogue.GetError();
    } catch (const std::exception& e) {
        return platform::Error("writing", archive.newCatalogueFile, common::UnexpectedEndReason(std::current_exception()));
    }
    return {};
}

CZkBkArchiveContents CZkBackupThread::SelectFiles(CZkBkOpenedArchive& archive, const CZkBkSelection& selection) {
    CZkBkArchiveContents contents;
    uint64_t& totalToStore = contents.totalSize;
    uint64_t selectedFiles = 0;
    uint64_t selectedBytes = 0;
    // The files point at their roots: every root first, so that the list never moves.
    contents.roots.reserve(selection.roots.size());
    for (const CZkBkSelectedRoot& root : selection.roots)
        contents.roots.push_back({&root, {}});
    contents.files.reserve(selection.files.size());
    m_leftOutCount = 0;
    const CBkFileEntry* hashedLast = nullptr;  // the files of one folder lie together
    const auto publish = [&](int position) {
        m_request.runControl->SetState(0, 0, position, static_cast<int64_t>(selectedFiles), static_cast<int64_t>(selectedBytes));
    };
    m_request.runControl->SetState(CBkRunControl::kCheckingFiles, CBkRunControl::kInitialising, 0, 0, 0);
    const int roots = static_cast<int>(selection.roots.size());
    int rootCounter = 0;
    // The files handed in lie root by root, in the order of the roots.
    std::span<const CZkBkSelectedFile> rest(selection.files);
    for (CZkBkArchiveRoot& root : contents.roots) {
        const double base = static_cast<double>(rootCounter) * kSelectionStep / roots;
        publish(static_cast<int>(base));
        CloseIfUserBreak(archive);
        CBkFileListFolder* folder = root.collected->folder;
        // The root's files in the selection handed in, in its order.
        size_t count = 0;
        while (count < rest.size() && rest[count].root == root.collected)
            ++count;
        const std::span<const CZkBkSelectedFile> rootFiles = rest.first(count);
        rest = rest.subspan(count);
        uint64_t n = 0;
        for (const CZkBkSelectedFile& file : rootFiles) {
            CBkFileEntry& entry = *file.entry;
            CloseIfUserBreak(archive);
            if (entry.ArchiveNumber != 0)
                continue;
            if (static_cast<uint64_t>(entry.Size) > kArchiveSizeLimit) {
                // Alone larger than any archive may be: every run of the project would fail on it.
                // It is left out, and the rest is stored.
                const std::string tooLarge = "File larger than an archive may be (" +
                                             common::FormatSize(static_cast<uint64_t>(entry.Size), "%M") + "), left out [" +
                                             common::AddBackslash(folder->Path) + entry.Folder + entry.FileName + "]";
                Log(kLogWarning, tooLarge);
                FlushLog();
                m_namedLeftOut.Add(tooLarge);
                ForgetSelection(entry, *folder);
                continue;
            }
            ++n;
            totalToStore += static_cast<uint64_t>(entry.Size);
        }
        if (totalToStore > kArchiveSizeLimit) {
            const double gib = static_cast<double>(totalToStore) / 1024 / 1024 / 1024;
            archive.Archive().ArchiveClose(platform::ArchiveCloseMode::afterException);
            Fail(common::FillProgramText(kSizeLimitText, {common::FormatText("%.2f", gib)}));
        }
        folder->AssignUniqueName(-1);
        root.folderName = folder->GetArchiveFolderName(-1);
        if (n > 0) {
            uint64_t k = 0;
            for (const CZkBkSelectedFile& file : rootFiles) {
                CBkFileEntry& entry = *file.entry;
                publish(static_cast<int>(base + static_cast<double>(k) * kSelectionStep / (static_cast<double>(roots) * n)));
                CloseIfUserBreak(archive);
                if (entry.ArchiveNumber != 0 || entry.State == projects::EntryState::Delete)
                    continue;  // not to be stored, or left out above
                CBkFileListFolder::SetHashes(entry, hashedLast);
                hashedLast = &entry;
                contents.files.push_back({file.entry, &root});
                CloseIfUserBreak(archive);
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
    m_request.runControl->SetState(0, CBkRunControl::kCheckingFiles | CBkRunControl::kInitialising, 0, 0, 0);
    return contents;
}

namespace {

// One of the run's own files written to while it was read: read again, on the descriptor the run
// holds, or opened again by its path once that no longer passes.
class ExtraEntryReads final : public engine::VersionReads {
public:
    explicit ExtraEntryReads(const CZkBkExtraEntry& extra) : m_extra(extra) {}

    bool ReadAgain(platform::ArchiveAddInfo& add) override {
        platform::ExclusiveReadStep step = platform::ExclusiveReadStep::Open;
        if (m_extra.opened && !platform::RetestExclusiveRead(m_extra.path, *m_extra.opened, &step))
            add.openedSource = nullptr;
        return true;
    }

private:
    const CZkBkExtraEntry& m_extra;
};

}  // namespace

void CZkBackupThread::StoreExtraEntries(CZkBkOpenedArchive& opened) {
    // project.cfg and the catalogue keep the archive's password and encryption: the catalogue
    // names every file with its size and CRC-32, which would give away what the files hold.
    platform::ArchiveObject& archive = opened.Archive();
    for (const CZkBkExtraEntry& extra : opened.extraEntries) {
        std::string message;
        try {
            if (AddExtraEntry(archive, extra, opened.compressionLevel))
                continue;
            message = "Error al copiar el archivo configuración: el archivo no está abierto para escribir [" + extra.path + "]";
        } catch (const platform::CZipException& e) {
            message = "Error al copiar el archivo configuración: " +
                      common::SpanishErrorText(platform::ArchiveError(e, "storing", extra.path));
            if (e.m_iCause != platform::CZipException::abortedSafely)
                archive.ArchiveCloseNewEntry(true);
            archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
        } catch (const std::exception& e) {
            message = "Error interno al copiar archivo de configuración   [" + extra.path + "] " +
                      common::UnexpectedEndReason(std::current_exception());
            archive.ArchiveCloseNewEntry(true);
            archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
        }
        Log(kLogFailure, "Falló el backup de la configuración  [" + extra.path + "]");
        FlushLog();
        Fail(message, false);
    }
}

bool CZkBackupThread::AddExtraEntry(platform::ArchiveObject& archive, const CZkBkExtraEntry& extra, int level) {
    platform::ArchiveAddInfo add;
    add.sourcePath = extra.path;
    add.openedSource = extra.opened;
    add.nameInArchive = extra.name;
    add.level = level;
    ExtraEntryReads reads(extra);
    const engine::AddedVersion added = engine::AddOneVersion(archive, add, reads);
    if (!added.added)
        return false;
    const engine::VersionNote note = engine::NoteOfStoredVersion(extra.path, {added.read});
    if (note.level != engine::VersionNote::Level::None) {
        Log(note.level == engine::VersionNote::Level::Warning ? kLogWarning : kLogGeneral, note.text);
        FlushLog();
        m_namedStored.Add(note.text);
    }
    return true;
}
