#include "engine/run/CZkBackupThread.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "engine/run/CZkBkTargetWriter.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"

namespace {

constexpr int kSystemErrorText = 6;  // a format with the system's error code

template <class... Args>
std::string Format(const std::string& format, Args... args) {
    char text[2048];
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

// Why a file failed the open test (opens for reading, nobody holds a write lock on it, its first
// bytes can be read).
std::string OpenFailureText(const platform::Status& failed, platform::ExclusiveReadStep step, const std::string& path) {
    const platform::Error& error = failed.GetError();
    return Format(step == platform::ExclusiveReadStep::Open ? "No se peude abrir,Error (%d), [%s]"
                                                            : "No se puede leer, Error (%d), [%s]",
                  error.SystemCode(), path.c_str()) +
           " " + error.Text();
}

}  // namespace

void CZkBackupThread::StoreFile(std::pair<CBkFileEntry*, CBkFileListFolder*>& item) {
    CBkFileEntry& entry = *item.first;
    CBkFileListFolder& folder = *item.second;
    bool goOn = false;
    bool stored = false;
    bool aborted = false;
    std::string message;
    std::string source;
    const std::string nameInArchive = folder.GetArchiveFolderName(-1) + "/" + entry.Folder + entry.FileName;
    try {
        source = SourcePath(folder, entry, m_mappedPath, m_mappedOut);
        goOn = true;
        // One open for the test and the storing: the test made ahead, else made here.
        platform::ExclusiveReadFile ownOpen;
        platform::ExclusiveReadFile* opened = &ownOpen;
        platform::Status readable;
        platform::ExclusiveReadStep step = platform::ExclusiveReadStep::Open;
        if (m_testedAhead && m_testedAhead->path == source) {
            readable = m_testedAhead->status;
            step = m_testedAhead->step;
            opened = &m_testedAhead->file;
            // A file longer than the head read ahead is read on from its descriptor now: the head and
            // the lock test are made again, so that what is stored is the file at one time, not its
            // head from the test ahead (files, or a disk change, ago) and the rest as it is now.
            if (readable && opened->headSize >= platform::kExclusiveReadHead)
                readable = platform::RetestExclusiveRead(source, *opened, &step);
        } else {
            readable = platform::OpenExclusiveRead(source, ownOpen, &step);
        }
        stored = readable.Ok();
        if (!stored)
            message = OpenFailureText(readable, step, source);
        if (stored) {
            platform::ArchiveAddInfo add;
            add.sourcePath = source;
            add.openedSource = opened;
            add.nameInArchive = nameInArchive;
            add.level = m_compressionLevel;
            add.smartLevel = 7;
            add.bufferSize = 65536;
            add.modificationTime = static_cast<time_t>(entry.Time.Seconds());
            add.attributes = entry.Attributes;
            stored = m_archive->ArchiveAddFileWithInfo(add);
        }
    } catch (const platform::CZipException& e) {
        goOn = false;
        stored = false;
        const int cause = e.m_iCause;
        aborted = cause == platform::CZipException::aborted || cause == platform::CZipException::abortedAction ||
                  cause == platform::CZipException::abortedSafely;
        if (!aborted)
            goOn = true;
        message = Format("Error al Backupear el archivo: %s, [%s]", platform::ArchiveErrorText(e).c_str(), source.c_str());
        if (cause != platform::CZipException::abortedSafely)
            m_archive->ArchiveCloseNewEntry(true);
        if (!goOn)
            m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
        // The target writer stopped the archive because a part could not be placed, or because an
        // unattended run cannot wait for the next disk: a failure, not the user's stop.
        if (aborted && m_targetWriter && m_targetWriter->GetStopReason() == CZkBkTargetWriter::Stop::Failed) {
            aborted = false;
            message = m_targetWriter->GetStopText();
        }
    } catch (const CZkBackupThreadException&) {
        // A question of the target writer (erase the new disk?) ended the run; its thrower logged why.
        m_archive->ArchiveCloseNewEntry(true);
        m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
        DeleteArchiveFiles(m_temporaryArchiveName);
        throw;
    } catch (const std::exception& e) {
        const std::string detail = goOn ? std::string() : Format(common::GetProgramText(kSystemErrorText), 0);
        message = Format("Error Interno al realizar el Backup:    [%s] %s", source.c_str(), detail.c_str()) + e.what();
        goOn = false;
        stored = false;
        aborted = false;
        m_archive->ArchiveCloseNewEntry(true);
        m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
    }

    if (!goOn) {
        Log(aborted ? kLogWarning : kLogFailure, message);
        FlushLog();
        if (!aborted)
            m_runControl->SetState(CBkRunControl::kFailed, 0);
        DeleteArchiveFiles(m_temporaryArchiveName);
        m_resultCode = aborted ? kResultCancelled : kResultFailed;
        throw CZkBackupThreadException(aborted ? kCancelText : message);
    }

    platform::ArchiveEntryInfo info;
    const uint64_t count = m_archive->ArchiveGetEntryCount();
    if (stored) {
        if (count > 0 && m_archive->ArchiveGetEntryInfo(info, count - 1))
            entry.Crc = info.m_uCrc32;
        return;
    }
    if (!KeepPreviousRecord(entry, folder))
        entry.State = projects::EntryState::Delete;
    if (count > 0 && m_archive->ArchiveGetEntryInfo(info, count - 1) && info.GetName() == nameInArchive) {
        try {
            m_archive->ArchiveRemoveEntry(count - 1);
        } catch (const platform::CZipException& e) {
            // The entry stays in the archive unlisted by the catalogue; restoring never asks for it.
            Log(kLogDetail, "Could not remove [" + nameInArchive + "]: " + platform::ArchiveErrorText(e));
        }
    }
    if (!message.empty())
        Log(kLogError, message);
    Log(kLogError, "Error al copiar archiv [" + source + "]");
    FlushLog();
}

void CZkBackupThread::StoreSelectedFiles() {
    std::unique_ptr<platform::ExclusiveReadAhead> ahead;
    try {
        ahead = std::make_unique<platform::ExclusiveReadAhead>();
    } catch (const std::system_error&) {
        // no thread to be had: each file is tested as it is stored
    }
    size_t queued = 0;
    std::string mappedPath;
    bool mappedOut = false;
    for (auto& item : m_selectedFiles) {
        if (ahead) {
            while (queued < m_selectedFiles.size() && ahead->HasRoom()) {
                const auto& next = m_selectedFiles[queued++];
                ahead->Queue(SourcePath(*next.second, *next.first, mappedPath, mappedOut));
            }
            m_testedAhead = &ahead->Take();
        }
        try {
            StoreFile(item);
        } catch (...) {
            m_testedAhead = nullptr;
            throw;
        }
        m_testedAhead = nullptr;
    }
}

std::string CZkBackupThread::SourcePath(CBkFileListFolder& folder, const CBkFileEntry& entry, std::string& mappedPath,
                                        bool& mappedOut) {
    uint8_t mapped = 0;
    if (!m_rootPathMap.FindByFolder(&folder, mappedPath, mapped))
        mapped = 0;
    mappedOut = mapped != 0;
    return common::AddBackslash(mappedOut ? mappedPath : folder.Path) + entry.Folder + entry.FileName;
}

bool CZkBackupThread::KeepPreviousRecord(CBkFileEntry& entry, const CBkFileListFolder& folder) {
    if (entry.State != projects::EntryState::Changed)
        return false;
    if (!m_previousCatalogue) {
        m_previousCatalogue = std::make_unique<CBkProjectFileList>();
        if (!m_previousCatalogue->Load(m_project->GetFolderPath() + "/" + kCatalogueName))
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
