#include "engine/run/CZkBackupThread.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "common/FormatText.h"
#include "common/PathText.h"
#include "engine/run/AddOneVersion.h"
#include "engine/run/CZkBkOpenedArchive.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "engine/run/RunStoreOpen.h"
#include "engine/run/RunStoreQueue.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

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
    return "No se guarda [" + path + "]: cambió desde que se seleccionó (" + why + ")";
}

}  // namespace

CZkBackupThread::FileOutcome CZkBackupThread::AddToArchive(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file,
                                                           CZkBkFileToStore& item) {
    platform::ArchiveAddInfo& add = item.add;
    const std::string& source = add.sourcePath;
    engine::RunStoreOpen open(item);
    // What was opened is what the collect met, or nothing of it is stored (not even what was read
    // and compressed ahead).
    if (std::optional<FileOutcome> refused = Refused(open, file))
        return *refused;
    const platform::zip::ZipPreparedEntry* prepared = item.prepared;
    // The entry carries the time of the version read, and the catalogue records it: the file may
    // have changed since the collect met it. One made ahead with the collect's time is read again
    // here with its own.
    platform::Time readTime;
    const auto timeOfRead = [&] {
        const platform::FileVersion& version = open.File().version;
        readTime = projects::LastWriteTime(version.modified.tv_sec, version.modified.tv_nsec, file.Collected().timeMode);
    };
    timeOfRead();
    const bool headOnly = !prepared && open.TestedAhead() && open.File().headSize >= platform::kExclusiveReadHead;
    if (headOnly || (prepared && readTime.Seconds() != add.modificationTime)) {
        // A file longer than the head read ahead is read on from its descriptor now: the head and
        // the lock test are made again, so that what is stored is the file at one time, not its
        // head from the test ahead (files, or a disk change, ago) and the rest as it is now.
        prepared = nullptr;
        open.Again();
        if (std::optional<FileOutcome> refused = Refused(open, file))
            return *refused;
        timeOfRead();
    }
    const auto readAs = [&] {
        add.modificationTime = static_cast<time_t>(readTime.Seconds());
        add.prepared = prepared;
        add.openedSource = prepared ? nullptr : &open.File();
    };
    readAs();
    std::optional<FileOutcome> refusedAgain;
    const engine::AddedVersion added = engine::AddOneVersion(archive.Archive(), add, [&] {
        prepared = nullptr;
        open.Again();
        refusedAgain = Refused(open, file);
        if (refusedAgain)
            return false;
        timeOfRead();
        readAs();
        return true;
    });
    if (refusedAgain)
        return *refusedAgain;
    if (!added.added)
        return {FileOutcome::Kind::NotStored, {}};
    file.entry->Time = readTime;
    switch (added.read.change) {
    case platform::ReadChange::Grown:
        return {FileOutcome::Kind::Stored, engine::GrownWhileReadText(source, added.read.bytesRead)};
    case platform::ReadChange::Cut:
    case platform::ReadChange::Rewritten:
        // No version the file had: the next run reads it again, whatever its time then.
        file.entry->Time = platform::Time::Now();
        return {FileOutcome::Kind::StoredAsRead, engine::ChangedWhileReadText(source)};
    default:
        return {FileOutcome::Kind::Stored, {}};
    }
}

std::optional<CZkBackupThread::FileOutcome> CZkBackupThread::Refused(const engine::RunStoreOpen& open,
                                                                     const CZkBkArchiveFile& file) {
    const std::string& source = open.Path();
    const platform::Status& readable = open.Readable();
    if (!readable) {
        if (platform::IsLinkInPlaceOfFolder(readable.GetError()))
            return FileOutcome{FileOutcome::Kind::Changed, ChangedText(source, readable.GetError().Reason())};
        return FileOutcome{FileOutcome::Kind::NotStored, OpenFailureText(readable, open.Step(), source)};
    }
    if (file.entry->Identity.IsKnown() && open.File().identity != file.entry->Identity)
        return FileOutcome{FileOutcome::Kind::Changed, ChangedText(source, "another file stands in its place")};
    return std::nullopt;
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

void CZkBackupThread::StoreFile(CZkBkOpenedArchive& archive, const CZkBkArchiveFile& file, CZkBkFileToStore item) {
    CBkFileEntry& entry = *file.entry;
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
        DropArchive(archive);
        throw;
    } catch (const std::exception& e) {
        outcome = {FileOutcome::Kind::EndsRun,
                   common::FormatText("Error Interno al realizar el Backup:    [%s] ", source.c_str()) + e.what()};
        archive.Archive().ArchiveCloseNewEntry(true);
    }

    switch (outcome.kind) {
    case FileOutcome::Kind::Stored:
    case FileOutcome::Kind::StoredAsRead: {
        if (!outcome.reason.empty()) {
            Log(outcome.kind == FileOutcome::Kind::StoredAsRead ? kLogWarning : kLogGeneral, outcome.reason);
            FlushLog();
        }
        platform::ArchiveEntryInfo info;
        const uint64_t count = archive.Archive().ArchiveGetEntryCount();
        // The catalogue describes the bytes stored: their size, their CRC-32 and (AddToArchive) the
        // time of the version read.
        if (count > 0 && archive.Archive().ArchiveGetEntryInfo(info, count - 1)) {
            entry.Crc = info.m_uCrc32;
            entry.Size = static_cast<int64_t>(info.m_uUncomprSize);
        }
        ++m_storedFileCount;
        m_storedBytes += static_cast<uint64_t>(std::max<int64_t>(entry.Size, 0));
        return;
    }
    case FileOutcome::Kind::Changed:
        LeaveOut(archive, entry, file.Folder(), nameInArchive);
        Log(kLogWarning, outcome.reason);
        FlushLog();
        return;
    case FileOutcome::Kind::NotStored:
        LeaveOut(archive, entry, file.Folder(), nameInArchive);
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

void CZkBackupThread::StoreSelectedFiles(CZkBkOpenedArchive& archive, const CZkBkArchiveContents& contents,
                                         engine::RunStoreQueue& queue) {
    for (const CZkBkArchiveFile& file : contents.files)
        StoreFile(archive, file, queue.Take());
}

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
        const std::string head = stored.folderName + "/";
        for (const std::string& relative : walked.walked) {
            CloseIfUserBreak(archive);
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
    archive.FollowProgress(true);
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
            Log(kLogWarning, "No se leyó el catálogo anterior: " + m_previousCatalogue->GetError().Text());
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
