/*
 * Puts the walked folders and the selected files into the open archive and decides, when one
 * cannot be stored, whether the run goes on. Each file passes through StoreFile: AddToArchive or
 * ArchiveFailure turns what happened into a FileOutcome, and the switch there updates the
 * catalogue entry, the counters and the log, or ends the run. A file left out goes by LeaveOut to
 * ForgetSelection, which falls back on the previous catalogue's record where there is one.
 * WriteArchive calls for the folders first, then for the files.
 */
#include "engine/run/CZkBackupThread.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "engine/run/AddOneVersion.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/RunStoreQueue.h"
#include "engine/run/SelectedFileRead.h"
#include "engine/run/StoredVersionNote.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

// Refusals and plain failures come back as outcomes; exceptions pass through to StoreFile, which
// sorts them. On success only entry.Time is set here, as Crc and Size are read from the archive's
// directory by StoreFile.
CZkBackupThread::FileOutcome CZkBackupThread::AddToArchive(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file,
                                                           CZkBkFileToStore& item) {
    // What was opened is stored only as the file selected or its next version; else nothing of it
    // is (not even what was read and compressed ahead).
    engine::SelectedFileRead read(item, *file.entry, file.Collected().timeMode);
    const engine::AddedVersion added =
        read.Ready() ? engine::AddOneVersion(archive.Archive(), item.add, read) : engine::AddedVersion{};
    // Tested before `added`, so that a refusal keeps its text and its Changed kind; the next test
    // would make it a NotStored without text.
    if (const std::optional<engine::SelectedFileRead::Refusal>& refusal = read.RefusedBy())
        return {refusal->changed ? FileOutcome::Kind::Changed : FileOutcome::Kind::NotStored, refusal->text};
    if (!added.added)
        return {FileOutcome::Kind::NotStored, {}};
    const engine::VersionNote note = engine::NoteOfStoredVersion(item.add.sourcePath, read.Stored(added.read));
    // When the note wants the file read again, the present time is recorded instead of the time of
    // the version read.
    file.entry->Time = note.readAgainNextRun ? platform::Time::Now() : read.ReadTime();
    return {note.level == engine::VersionNote::Level::Warning ? FileOutcome::Kind::StoredAsRead : FileOutcome::Kind::Stored,
            note.text};
}

// Sorts an archive exception into Cancelled, EndsRun or NotStored. At most it closes the broken
// entry; logging and dropping the archive are left to the callers, StoreFile and
// StoreFolderEntries.
CZkBackupThread::FileOutcome CZkBackupThread::ArchiveFailure(CZkBkOpenedArchive& archive, const platform::CZipException& e,
                                                           const std::string& source) {
    const int cause = e.m_iCause;
    // abortedSafely is the abort that leaves the archive consistent, so no entry is closed for it;
    // after any other cause the entry is closed as one broken by an exception.
    if (cause != platform::CZipException::abortedSafely)
        archive.Archive().ArchiveCloseNewEntry(true);
    std::string message = common::FormatText("Error al Backupear el archivo: %s, [%s]", common::ArchiveLogText(e).c_str(),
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
    // What gets this far costs the run one item only: for instance a fileError whose path is the
    // source itself, such as a read error in the middle of the file.
    return {FileOutcome::Kind::NotStored, std::move(message)};
}

// Returns for Stored, StoredAsRead, Changed and NotStored, and the next file follows. Cancelled
// and EndsRun drop the archive first and then leave by exception.
void CZkBackupThread::StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item) {
    CBkFileEntry& entry = *file.entry;
    // These refer into item, which this call owns, so they stay valid until the outcome has been
    // dealt with.
    const std::string& source = item.add.sourcePath;
    const std::string& nameInArchive = item.add.nameInArchive;
    FileOutcome outcome;
    try {
        outcome = AddToArchive(archive, file, item);
    } catch (const platform::CZipException& e) {
        outcome = ArchiveFailure(archive, e, source);
    } catch (const CZkBackupThreadException&) {
        // A question of the target writer (erase the new disk?) ended the run; its thrower logged why.
        archive.Archive().ArchiveCloseNewEntry(true);
        // The open entry is closed before the archive is dropped; the exception then reaches
        // WriteArchive, which holds it as the run's failure.
        DropArchive(archive);
        throw;
    } catch (const std::exception& e) {
        // An unexpected exception ends the run, not just this file. The archive is dropped under
        // EndsRun below, once the entry is closed.
        outcome = {FileOutcome::Kind::EndsRun,
                   common::FormatText("Error Interno al realizar el Backup:    [%s] ", source.c_str()) +
                       common::UnexpectedEndReason(std::current_exception())};
        archive.Archive().ArchiveCloseNewEntry(true);
    }

    switch (outcome.kind) {
    case FileOutcome::Kind::Stored:
    case FileOutcome::Kind::StoredAsRead: {
        // A stored file can still carry a note, which is logged and then kept in m_namedStored;
        // the move has to come after the logging.
        if (!outcome.reason.empty()) {
            Log(outcome.kind == FileOutcome::Kind::StoredAsRead ? kLogWarning : kLogGeneral, outcome.reason);
            FlushLog();
            m_namedStored.Add(std::move(outcome.reason));
        }
        platform::ArchiveEntryInfo info;
        // The file just added is the last entry: with 3 entries it has index 2. If its info cannot
        // be read, the entry keeps the Crc and Size it had.
        const uint64_t count = archive.Archive().ArchiveGetEntryCount();
        // The catalogue describes the bytes stored: their size, their CRC-32 and (AddToArchive) the
        // time of the version read.
        if (count > 0 && archive.Archive().ArchiveGetEntryInfo(info, count - 1)) {
            entry.Crc = info.m_uCrc32;
            entry.Size = static_cast<int64_t>(info.m_uUncomprSize);
        }
        ++m_storedFileCount;
        // A negative Size counts as 0; cast directly, -1 would add 18446744073709551615 bytes.
        m_storedBytes += static_cast<uint64_t>(std::max<int64_t>(entry.Size, 0));
        return;
    }
    case FileOutcome::Kind::Changed:
        LeaveOut(archive, entry, file.Folder(), nameInArchive);
        Log(kLogWarning, outcome.reason);
        FlushLog();
        m_namedLeftOut.Add(std::move(outcome.reason));
        return;
    case FileOutcome::Kind::NotStored: {
        LeaveOut(archive, entry, file.Folder(), nameInArchive);
        if (!outcome.reason.empty())
            Log(kLogError, outcome.reason);
        std::string failed = "Error al copiar archiv [" + source + "]";
        Log(kLogError, failed);
        FlushLog();
        // One line per file is kept: the outcome's own reason when it has one, else the general
        // line built above. The log gets both.
        m_namedLeftOut.Add(outcome.reason.empty() ? std::move(failed) : std::move(outcome.reason));
        return;
    }
    case FileOutcome::Kind::Cancelled:
        Log(kLogWarning, outcome.reason);
        DropArchive(archive);
        // This does not return; otherwise control would run on into the EndsRun case.
        ThrowCancelled();
    case FileOutcome::Kind::EndsRun:
        DropArchive(archive);
        Fail(outcome.reason);
    }
}

// Takes the file back out of both places: first its selection in the catalogue, then whatever
// entry the archive already has for it.
void CZkBackupThread::LeaveOut(CZkBkOpenedArchive& archive, CBkFileEntry& entry, const CBkFileListFolder& folder,
                               const std::string& nameInArchive) {
    ForgetSelection(entry, folder);
    platform::ArchiveObject& zip = archive.Archive();
    platform::ArchiveEntryInfo info;
    const uint64_t count = zip.ArchiveGetEntryCount();
    // The name tells whether an entry was begun for this file. If a.txt was stored and b.txt was
    // refused before its entry existed, the last entry is still a.txt and must stay.
    if (count > 0 && zip.ArchiveGetEntryInfo(info, count - 1) && info.GetName() == nameInArchive) {
        try {
            zip.ArchiveRemoveEntry(count - 1);
        } catch (const platform::CZipException& e) {
            // The entry stays in the archive unlisted by the catalogue; restoring never asks for it.
            Log(kLogDetail, "No se pudo quitar [" + nameInArchive + "]: " + common::SpanishArchiveErrorText(e));
        }
    }
}

// The queue was built from this same list, so Take() must be called exactly once per file and in
// this order; a skipped call would pair every later file with another one's data.
void CZkBackupThread::StoreSelectedFiles(CZkBkOpenedArchive& archive, const CZkBkArchiveContents& contents,
                                         engine::RunStoreQueue& queue) {
    for (const CZkBkArchiveFile& file : contents.files)
        StoreFile(archive, file, queue.Take());
}

// Adds one entry per walked folder with its mode, owner, group and time. A root or folder that no
// longer opens, or is no folder any more, is passed over silently; an archive failure that is
// NotStored costs only that folder's entry.
void CZkBackupThread::StoreFolderEntries(CZkBkOpenedArchive& archive, const CZkBkArchiveContents& contents) {
    // Folder entries are not files: they are not told to the run's progress, nor counted.
    archive.FollowProgress(false);
    for (const CZkBkArchiveRoot& stored : contents.roots) {
        const CZkBkSelectedRoot& walked = *stored.collected;
        if (walked.walked.empty())
            continue;
        const platform::Result<platform::RootFolder> root = platform::RootFolder::Open(walked.base);
        if (!root)
            continue;
        // A folderName of "Docs" and a relative path of "a/b" give the entry name "Docs/a/b".
        const std::string head = stored.folderName + "/";
        for (const std::string& relative : walked.walked) {
            CloseIfUserBreak(archive);
            // The facts are read from the opened descriptor, not by path, so they belong to the
            // folder that was opened even if its path is replaced meanwhile.
            const platform::Result<platform::UniqueFd> opened = root->OpenFolder(relative);
            const platform::Result<platform::PathInfo> facts =
                opened ? platform::QueryDescriptor(*opened, walked.base + relative) : opened.GetError();
            if (!facts || facts->kind != platform::PathInfo::Kind::Folder)
                continue;
            platform::ArchiveFolderInfo info;
            info.nameInArchive = head + relative;
            info.mode = facts->mode;
            info.uid = facts->owner;
            info.gid = facts->group;
            info.modificationTime = facts->mtimeSeconds;
            FileOutcome outcome;
            // Success continues from inside the try, so everything after the catch deals with a
            // failure.
            try {
                archive.Archive().ArchiveAddFolder(info);
                continue;
            } catch (const platform::CZipException& e) {
                outcome = ArchiveFailure(archive, e, walked.base + relative);
            }
            if (outcome.kind == FileOutcome::Kind::Cancelled) {
                Log(kLogWarning, outcome.reason);
                DropArchive(archive);
                ThrowCancelled();
            }
            if (outcome.kind == FileOutcome::Kind::EndsRun) {
                DropArchive(archive);
                Fail(outcome.reason);
            }
            Log(kLogWarning, outcome.reason);
        }
    }
    // The files stored next need the progress again. The exits by exception above skip this, but
    // they have dropped the archive.
    archive.FollowProgress(true);
}

// SelectFiles calls this too, for a file too large for any archive. Entries marked Delete go with
// PurgeDeleted before the final save, and WriteArchive uses m_leftOutCount to judge whether the
// catalogue saved earlier may stand.
void CZkBackupThread::ForgetSelection(CBkFileEntry& entry, const CBkFileListFolder& folder) {
    ++m_leftOutCount;
    if (!KeepPreviousRecord(entry, folder))
        entry.State = projects::EntryState::Delete;
}

// Gives a Changed entry its previous record back, so that the catalogue points at the archive with
// the earlier version: a file selected with ArchiveNumber 0 and last recorded with 3 gets 3 back,
// with the old size, time and CRC. False means there is no such record, and the caller marks the
// entry Delete.
bool CZkBackupThread::KeepPreviousRecord(CBkFileEntry& entry, const CBkFileListFolder& folder) {
    if (entry.State != projects::EntryState::Changed)
        return false;
    // Loaded at the first need and kept for later files until WriteArchive frees it. The pointer
    // is set before Load, so a failed load is reported once and not tried again for each file.
    if (!m_previousCatalogue) {
        m_previousCatalogue = std::make_unique<CBkProjectFileList>();
        if (!m_previousCatalogue->Load(CataloguePath()))
            Log(kLogWarning, "No se leyó el catálogo anterior: " + common::SpanishErrorText(m_previousCatalogue->GetError()));
    }
    CBkFileListFolder* previousFolder = m_previousCatalogue->FindFolderById(folder.Id);
    const CBkFileEntry* previous = previousFolder ? previousFolder->FindEntry(entry.Folder, entry.FileName) : nullptr;
    if (!previous)
        return false;
    entry.Size = previous->Size;
    entry.Time = previous->Time;
    entry.Attributes = previous->Attributes;
    entry.Crc = previous->Crc;
    // Any number but 0 also makes SelectFiles pass over the file when it builds the list to store.
    entry.ArchiveNumber = previous->ArchiveNumber;
    entry.PrevArchiveNumber = previous->PrevArchiveNumber;
    entry.Compression = previous->Compression;
    entry.State = projects::EntryState::Unchanged;
    return true;
}
