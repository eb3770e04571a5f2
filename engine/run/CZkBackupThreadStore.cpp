#include "engine/run/CZkBackupThread.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/RunSourceFolders.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

constexpr int kSystemErrorText = 6;  // a format with the system's error code

// Why a file failed the open test (opens for reading, nobody holds a write lock on it, its first
// bytes can be read).
std::string OpenFailureText(const platform::Status& failed, platform::ExclusiveReadStep step, const std::string& path) {
    const platform::Error& error = failed.GetError();
    return common::FormatText(step == platform::ExclusiveReadStep::Open ? "No se peude abrir,Error (%d), [%s]"
                                                                        : "No se puede leer, Error (%d), [%s]",
                              error.SystemCode(), path.c_str()) +
           " " + error.Text();
}

// A selected file that is no longer the one the collect met: its folder was swapped for a link, or
// another file stands in its place.
std::string ChangedText(const std::string& path, const std::string& why) {
    return "Left out [" + path + "]: changed since it was selected (" + why + ")";
}

}  // namespace

platform::ArchiveAddInfo CZkBackupThread::AddInfo(const CZkBkOpenedArchive& archive, const CBkFileEntry& entry,
                                                  const std::string& source, const std::string& nameInArchive) {
    platform::ArchiveAddInfo add;
    add.sourcePath = source;
    add.nameInArchive = nameInArchive;
    add.level = archive.compressionLevel;
    add.modificationTime = static_cast<time_t>(entry.Time.Seconds());
    add.attributes = entry.Attributes;
    return add;
}

CZkBackupThread::FileOutcome CZkBackupThread::AddToArchive(CZkBkOpenedArchive& archive, CBkFileEntry& entry,
                                                         const CBkFileListFolder& folder, const std::string& source,
                                                         const std::string& nameInArchive) {
    platform::ArchiveAddInfo add = AddInfo(archive, entry, source, nameInArchive);
    // One open for the test and the storing: the test made ahead, else made here.
    platform::ExclusiveReadFile ownOpen;
    platform::ExclusiveReadFile* opened = &ownOpen;
    platform::Status readable;
    platform::ExclusiveReadStep step = platform::ExclusiveReadStep::Open;
    if (m_testedAhead && m_testedAhead->path == source) {
        readable = m_testedAhead->status;
        step = m_testedAhead->step;
        opened = &m_testedAhead->file;
    } else {
        engine::RunSourceFolders own;
        readable = platform::OpenExclusiveRead((m_sourceFolders ? *m_sourceFolders : own).Locate(folder, source, entry),
                                               source, ownOpen, &step);
    }
    if (!readable) {
        if (platform::IsLinkInPlaceOfFolder(readable.GetError()))
            return {FileOutcome::Kind::Changed, ChangedText(source, readable.GetError().Reason())};
        return {FileOutcome::Kind::NotStored, OpenFailureText(readable, step, source)};
    }
    // What was opened is what the collect met, or nothing of it is stored (not even what was read
    // and compressed ahead).
    if (entry.Identity.IsKnown() && opened->identity != entry.Identity)
        return {FileOutcome::Kind::Changed, ChangedText(source, "another file stands in its place")};
    if (opened != &ownOpen) {
        if (m_preparedAhead) {
            // read whole, right after its test, and compressed on a worker
            add.prepared = m_preparedAhead;
            opened = nullptr;
        } else if (opened->headSize >= platform::kExclusiveReadHead) {
            // A file longer than the head read ahead is read on from its descriptor now: the head and
            // the lock test are made again, so that what is stored is the file at one time, not its
            // head from the test ahead (files, or a disk change, ago) and the rest as it is now.
            readable = platform::RetestExclusiveRead(source, *opened, &step);
            if (!readable)
                return {FileOutcome::Kind::NotStored, OpenFailureText(readable, step, source)};
        }
    }
    add.openedSource = opened;
    if (!archive.Archive().ArchiveAddFileWithInfo(add))
        return {FileOutcome::Kind::NotStored, {}};
    return {FileOutcome::Kind::Stored, {}};
}

CZkBackupThread::FileOutcome CZkBackupThread::ArchiveFailure(CZkBkOpenedArchive& archive, const platform::CZipException& e,
                                                           const std::string& source) {
    const int cause = e.m_iCause;
    if (cause != platform::CZipException::abortedSafely)
        archive.Archive().ArchiveCloseNewEntry(true);
    std::string message = common::FormatText("Error al Backupear el archivo: %s, [%s]", platform::ArchiveErrorText(e).c_str(),
                                             source.c_str());
    const bool aborted = cause == platform::CZipException::aborted || cause == platform::CZipException::abortedAction ||
                         cause == platform::CZipException::abortedSafely;
    if (aborted) {
        // The target writer stopped the archive because a part could not be placed, or because an
        // unattended run cannot wait for the next disk: a failure, not the user's stop.
        if (m_targetWriter && m_targetWriter->GetStopReason() == CZkBkTargetWriter::Stop::Failed)
            return {FileOutcome::Kind::EndsRun, m_targetWriter->GetStopText()};
        return {FileOutcome::Kind::Cancelled, std::move(message)};
    }
    // A failure on any file but the one being read is the archive's own (its volume, its spool): the
    // target is full or gone, and every file after this one would fail the same way.
    if (cause == platform::CZipException::fileError && e.m_fileFailure.IsSet() && e.m_fileFailure.Path() != source)
        return {FileOutcome::Kind::EndsRun, std::move(message)};
    return {FileOutcome::Kind::NotStored, std::move(message)};
}

void CZkBackupThread::StoreFile(CZkBkOpenedArchive& archive, CZkBkSelection::File& item) {
    CBkFileEntry& entry = *item.first;
    CBkFileListFolder& folder = *item.second;
    std::string source;
    const std::string nameInArchive = NameInArchive(folder, entry);
    FileOutcome outcome;
    try {
        std::string mappedPath;
        bool mappedOut = false;
        source = SourcePath(folder, entry, mappedPath, mappedOut);
        outcome = AddToArchive(archive, entry, folder, source, nameInArchive);
    } catch (const platform::CZipException& e) {
        outcome = ArchiveFailure(archive, e, source);
    } catch (const CZkBackupThreadException&) {
        // A question of the target writer (erase the new disk?) ended the run; its thrower logged why.
        archive.Archive().ArchiveCloseNewEntry(true);
        DropArchive(archive);
        throw;
    } catch (const std::exception& e) {
        const std::string detail = source.empty() ? common::FillProgramText(kSystemErrorText, {"0"}) : std::string();
        outcome = {FileOutcome::Kind::EndsRun,
                   common::FormatText("Error Interno al realizar el Backup:    [%s] %s", source.c_str(), detail.c_str()) + e.what()};
        archive.Archive().ArchiveCloseNewEntry(true);
    }

    switch (outcome.kind) {
    case FileOutcome::Kind::Stored: {
        platform::ArchiveEntryInfo info;
        const uint64_t count = archive.Archive().ArchiveGetEntryCount();
        if (count > 0 && archive.Archive().ArchiveGetEntryInfo(info, count - 1))
            entry.Crc = info.m_uCrc32;
        ++m_storedFileCount;
        m_storedBytes += static_cast<uint64_t>(std::max<int64_t>(entry.Size, 0));
        return;
    }
    case FileOutcome::Kind::Changed:
        LeaveOut(archive, entry, folder, nameInArchive);
        Log(kLogWarning, outcome.reason);
        FlushLog();
        return;
    case FileOutcome::Kind::NotStored:
        LeaveOut(archive, entry, folder, nameInArchive);
        if (!outcome.reason.empty())
            Log(kLogError, outcome.reason);
        Log(kLogError, "Error al copiar archiv [" + source + "]");
        FlushLog();
        return;
    case FileOutcome::Kind::Cancelled:
        Log(kLogWarning, outcome.reason);
        DropArchive(archive);
        ThrowCancelled();
    case FileOutcome::Kind::EndsRun:
        DropArchive(archive);
        Fail(outcome.reason);
    }
}

void CZkBackupThread::LeaveOut(CZkBkOpenedArchive& archive, CBkFileEntry& entry, const CBkFileListFolder& folder,
                               const std::string& nameInArchive) {
    ForgetSelection(entry, folder);
    platform::ArchiveObject& zip = archive.Archive();
    platform::ArchiveEntryInfo info;
    const uint64_t count = zip.ArchiveGetEntryCount();
    if (count > 0 && zip.ArchiveGetEntryInfo(info, count - 1) && info.GetName() == nameInArchive) {
        try {
            zip.ArchiveRemoveEntry(count - 1);
        } catch (const platform::CZipException& e) {
            // The entry stays in the archive unlisted by the catalogue; restoring never asks for it.
            Log(kLogDetail, "Could not remove [" + nameInArchive + "]: " + platform::ArchiveErrorText(e));
        }
    }
}

std::string CZkBackupThread::NameInArchive(const CBkFileListFolder& folder, const CBkFileEntry& entry) {
    return folder.GetArchiveFolderName(-1) + "/" + entry.Folder + entry.FileName;
}

void CZkBackupThread::StoreSelectedFiles(CZkBkOpenedArchive& archive, CZkBkSelection& selection) {
    // Files are queued ahead only here, between two files' stores and so after their pause and stop
    // checkpoints: a paused run holds the workers once they finished what was queued.
    std::unique_ptr<platform::ArchiveAddAhead> compressing = platform::ArchiveAddAhead::For(archive.Archive());
    std::unique_ptr<platform::ExclusiveReadAhead> testing;
    if (!compressing) {
        try {
            testing = std::make_unique<platform::ExclusiveReadAhead>();
        } catch (const std::system_error&) {
            // no thread to be had: each file is tested as it is stored
        }
    }
    // Each file is opened in its folder, walked from its root without following a link.
    engine::RunSourceFolders sources;
    m_sourceFolders = &sources;
    size_t queued = 0;
    std::string mappedPath;
    bool mappedOut = false;
    for (CZkBkSelection::File& item : selection.files) {
        if (compressing) {
            while (queued < selection.files.size() && compressing->HasRoom()) {
                const CZkBkSelection::File& next = selection.files[queued++];
                const std::string source = SourcePath(*next.second, *next.first, mappedPath, mappedOut);
                compressing->Queue(AddInfo(archive, *next.first, source, NameInArchive(*next.second, *next.first)),
                                   sources.Locate(*next.second, source, *next.first));
            }
            platform::ArchiveAddAhead::File& file = compressing->Take();
            m_testedAhead = &file.tested;
            m_preparedAhead = file.prepared.get();
        } else if (testing) {
            while (queued < selection.files.size() && testing->HasRoom()) {
                const CZkBkSelection::File& next = selection.files[queued++];
                std::string source = SourcePath(*next.second, *next.first, mappedPath, mappedOut);
                platform::FileInFolder at = sources.Locate(*next.second, source, *next.first);
                testing->Queue(std::move(source), std::move(at));
            }
            m_testedAhead = &testing->Take();
        }
        try {
            StoreFile(archive, item);
        } catch (...) {
            m_testedAhead = nullptr;
            m_preparedAhead = nullptr;
            m_sourceFolders = nullptr;
            throw;
        }
        m_testedAhead = nullptr;
        m_preparedAhead = nullptr;
    }
    m_sourceFolders = nullptr;
}

std::string CZkBackupThread::SourcePath(CBkFileListFolder& folder, const CBkFileEntry& entry, std::string& mappedPath,
                                        bool& mappedOut) {
    uint8_t mapped = 0;
    if (!m_rootPathMap.FindByFolder(&folder, mappedPath, mapped))
        mapped = 0;
    mappedOut = mapped != 0;
    return common::AddBackslash(mappedOut ? mappedPath : folder.Path) + entry.Folder + entry.FileName;
}

void CZkBackupThread::ForgetSelection(CBkFileEntry& entry, const CBkFileListFolder& folder) {
    ++m_leftOutCount;
    if (!KeepPreviousRecord(entry, folder))
        entry.State = projects::EntryState::Delete;
}

bool CZkBackupThread::KeepPreviousRecord(CBkFileEntry& entry, const CBkFileListFolder& folder) {
    if (entry.State != projects::EntryState::Changed)
        return false;
    if (!m_previousCatalogue) {
        m_previousCatalogue = std::make_unique<CBkProjectFileList>();
        if (!m_previousCatalogue->Load(CataloguePath()))
            Log(kLogWarning, "Previous catalogue not read: " + m_previousCatalogue->GetError().Text());
    }
    CBkFileListFolder* previousFolder = m_previousCatalogue->FindFolderById(folder.Id);
    const CBkFileEntry* previous = previousFolder ? previousFolder->FindEntry(entry.Folder, entry.FileName) : nullptr;
    if (!previous)
        return false;
    entry.Size = previous->Size;
    entry.Time = previous->Time;
    entry.Attributes = previous->Attributes;
    entry.Crc = previous->Crc;
    entry.ArchiveNumber = previous->ArchiveNumber;
    entry.PrevArchiveNumber = previous->PrevArchiveNumber;
    entry.Compression = previous->Compression;
    entry.State = projects::EntryState::Unchanged;
    return true;
}
