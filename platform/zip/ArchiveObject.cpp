#include "platform/zip/ArchiveObject.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <deque>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

#include "platform/core/FileAttributes.h"
#include "platform/core/FileUtil.h"
#include "platform/core/FileSystem.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/TextParts.h"
#include "platform/core/Thread.h"
#include "platform/zip/ZipAesKeyPool.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipDirectorySpool.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipExtractTarget.h"
#include "platform/zip/ZipExtractWorkers.h"
#include "platform/zip/ZipNewRecord.h"
#include "platform/zip/ZipPreparedEntry.h"
#include "platform/zip/ZipSingleFile.h"
#include "platform/zip/ZipSplitVolumes.h"

namespace platform {

using namespace zip;

namespace {

// Where an entry goes below the target folder, as the messages name it: one '/' between them
// whether or not the folder ends with one.
std::string ExtractTargetPath(const std::string& folder, const std::string& relative) {
    return !folder.empty() && folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

// Whether the entry's stored mode gives the extracted file its permission bits.
bool TakesStoredMode(uint32_t mode) { return mode != 0 && (S_ISREG(mode) || (mode & S_IFMT) == 0) && (mode & 0777) != 0; }

mode_t ExtractedMode(const ZipEntryRecord& e, std::optional<FileMode>& umask) {
    const uint32_t mode = e.UnixMode();
    if (TakesStoredMode(mode))
        return static_cast<mode_t>(mode & 0777);
    if (!umask)
        umask = CurrentUmask();
    // Without permission bits the file could not be read back: such a mode says nothing, and its
    // attribute word (read-only, for want of a write bit) neither.
    if (mode != 0 && (S_ISREG(mode) || (mode & S_IFMT) == 0))
        return 0644 & ~*umask;
    return ((e.Attributes() & kAttrReadOnly) ? 0444 : 0644) & ~*umask;
}

// The owner an extracted file gets when owners are kept, with `mode` and the set-user, set-group and
// sticky bits its entry records (given back only with the owner that had them).
std::optional<AtomicFile::Owner> ExtractedOwner(const ZipEntryRecord& e, mode_t mode, bool keepOwners) {
    ZipUnixOwner owner;
    if (!keepOwners || !e.UnixOwner(owner))
        return std::nullopt;
    const uint32_t stored = e.UnixMode();
    const FileMode special = TakesStoredMode(stored) ? static_cast<FileMode>(stored & 07000) : 0;
    return AtomicFile::Owner{owner.uid, owner.gid, static_cast<FileMode>(mode | special)};
}

// How many entries at most a helper extraction keeps between the one at its turn and the last
// one looked at (per helper, and in all): each holds its folder open until its file is named.
constexpr size_t kEntriesAheadPerHelper = 16;
constexpr size_t kEntriesAheadAtMost = 256;
// Within the descriptors this process may still open: an entry ahead holds its folder's and its
// file's, and as many again once named, until a helper closes them; the calling thread keeps some
// for its own opens (the folders it walks, an entry it extracts alone) and the program's other
// threads for theirs.
constexpr size_t kDescriptorsPerEntryAhead = 4;
constexpr size_t kDescriptorsKept = 32;

size_t EntriesAhead(unsigned threads) {
    const size_t free = FreeDescriptors();
    const size_t room = free > kDescriptorsKept ? (free - kDescriptorsKept) / kDescriptorsPerEntryAhead : 0;
    return std::max<size_t>(1, std::min({kEntriesAheadPerHelper * threads, kEntriesAheadAtMost, room}));
}

// Asks the system to read in the archive's bytes of these entries ahead of the helpers, a run of
// neighbouring small entries at a time: helpers reading small entries by turns do not look like one
// sequential reader to the system's own read-ahead, so a page of the archive no longer in memory
// would otherwise be read alone, with a helper (and the entries named after it) waiting for it. A
// large entry is read in long reads, which that read-ahead serves; it is left to it.
void ReadAheadOf(ZipVolumeSource& source, const ZipDirectory& directory, const std::vector<ArchiveExtractItem>& items) {
    constexpr uint64_t kLargeEntry = 1 << 20;
    constexpr uint64_t kGap = 64 << 10;  // bytes between two entries read in with them
    uint64_t start = 0;
    uint64_t end = 0;
    const auto flush = [&] {
        if (end > start)
            source.WillRead(start, end - start);
        start = end = 0;
    };
    for (const ArchiveExtractItem& item : items) {
        const ZipDirectory::LocalSpan span = directory.Span(item.index);
        if (span.volume != directory.central.volume || span.size > kLargeEntry) {
            flush();
            continue;
        }
        if (end > start && (span.offset < start || span.offset > end + kGap))
            flush();
        if (end == start)
            start = span.offset;
        end = std::max(end, span.offset + span.size);
    }
    flush();
}

// Runs an action that reports its progress: a stop asked by the callback has left everything as
// it was before the action (a file not yet under its name), so the stop is a safe one.
template <class Action>
void StoppedSafely(Action&& action) {
    try {
        action();
    } catch (const CZipException& ex) {
        if (ex.m_iCause == CZipException::abortedAction)
            throw CZipException(CZipException::abortedSafely, ex.m_detail);
        throw;
    }
}

// Names the file (its data flushed first where the name holds a file: AtomicFile::replaceSafe).
void GiveFinalName(AtomicFile& out, UniqueFd* folder = nullptr, UniqueFd* file = nullptr) {
    if (!out.Commit(folder, file))
        throw CZipException(CZipException::fileError, out.GetError());
}

bool IsStop(const CZipException& e) {
    return e.m_iCause == CZipException::abortedAction || e.m_iCause == CZipException::abortedSafely;
}

}  // namespace

ArchiveObject::ArchiveObject() = default;

ArchiveObject::~ArchiveObject() { ArchiveClose(m_sink ? ArchiveCloseMode::afterFailure : ArchiveCloseMode::normal); }

bool ArchiveObject::IsClosed() const { return !m_sink && !m_source; }

bool ArchiveObject::ArchiveOpen(const std::string& path, ArchiveOpenMode mode, uint64_t volumeSize,
                                uint64_t firstVolumeShortfall) {
    if (!IsClosed())
        return false;
    const ZipVolumeAsk ask = [this](ArchiveVolumeCode code, uint32_t needed, uint64_t value, bool spanned) {
        return AskVolume(code, needed, value, spanned);
    };
    using enum ArchiveOpenMode;
    if (mode == readOnly) {
        m_path = path;  // the volume callback may ask for a volume while the directory is read
        auto source = std::make_unique<ZipVolumeSetSource>(path, ask);
        m_directory = std::make_unique<ZipDirectory>(ReadCentralDirectory(*source));
        m_source = std::move(source);
    } else if (mode == create || mode == createVolumes || mode == createSpanned) {
        if (mode == create)
            m_sink = std::make_unique<ZipSingleFileSink>(path);
        else
            m_sink = std::make_unique<ZipSplitSink>(path, volumeSize, firstVolumeShortfall, mode == createSpanned, ask);
        m_spool = std::make_unique<ZipDirectorySpool>(m_directoryMemory > 0 ? m_directoryMemory
                                                                            : ZipDirectorySpool::kDefaultThreshold);
        m_spool->SetFolder(m_tempFolder);
        m_writeCache = std::make_unique<ZipWriteCache>(m_workerThreads > 0 ? m_workerThreads : UsableCores());
        m_volumeSize = volumeSize;
        m_firstVolumeShortfall = firstVolumeShortfall;
    } else {
        throw CZipException(CZipException::generic, "unknown open mode " + std::to_string(static_cast<int>(mode)));
    }
    m_path = path;
    m_newEntryOpen = false;
    return true;
}

void ArchiveObject::ArchiveClose(ArchiveCloseMode mode, bool /*keepTime*/) {
    if (mode != ArchiveCloseMode::normal)
        m_error = {};
    if (m_source) {
        m_extractWorkers.reset();
        m_source.reset();
        m_directory.reset();
        m_extraction.reset();
        return;
    }
    if (!m_sink)
        return;
    // closed afterwards whatever happens
    struct Closing {
        ArchiveObject& archive;
        ~Closing() {
            archive.m_sink.reset();
            archive.m_writeCache.reset();
            archive.m_spool.reset();
            archive.m_aesKeys.reset();
        }
    } closing{*this};
    CloseWriting(mode);
}

void ArchiveObject::ArchiveFlushBehind() {
    if (m_sink)
        m_sink->FlushBehind();
}

void ArchiveObject::CloseWriting(ArchiveCloseMode mode) {
    if (mode == ArchiveCloseMode::afterException) {
        m_error = m_sink->Abandon();
        return;
    }
    bool stopped = false;
    try {
        RollBackNewEntry();
        stopped = SaveCentralDirectory();
        m_sink->Close();
    } catch (const CZipException& e) {
        (void)m_sink->Abandon();  // the failure that counts is this one
        if (mode == ArchiveCloseMode::normal)
            throw;
        m_error = ArchiveError(e, "closing", m_path);  // the caller is already handling a failure
        return;
    } catch (const std::exception& e) {
        (void)m_sink->Abandon();
        if (mode == ArchiveCloseMode::normal)
            throw;
        m_error = Error("closing", m_path, e.what());
        return;
    }
    if (stopped && mode == ArchiveCloseMode::normal)
        throw CZipException(CZipException::abortedSafely, m_path + ": written completely before the stop took effect");
}

ZipVolumeAnswer ArchiveObject::AskVolume(ArchiveVolumeCode code, uint32_t volumeNeeded, uint64_t value, bool spanned) {
    const int kind = code == ArchiveVolumeCode::forReading ? (volumeSpanned | volumeSplit)
                     : spanned                                         ? volumeSpanned
                                                                       : volumeSplit;
    if (!m_volumeCallback || !(m_volumeKinds & kind))
        return ZipVolumeAnswer::noCallback;
    m_volumeCallback->m_code = code;
    m_volumeCallback->m_uVolumeNeeded = volumeNeeded;
    m_volumeCallback->m_movedArchivePath.clear();
    if (!m_volumeCallback->OnVolume(value))
        return ZipVolumeAnswer::refused;
    if (code == ArchiveVolumeCode::forWriting && m_sink && !m_volumeCallback->m_movedArchivePath.empty()) {
        m_sink->MoveArchive(m_volumeCallback->m_movedArchivePath);
        m_path = m_volumeCallback->m_movedArchivePath;
    }
    return ZipVolumeAnswer::ready;
}

bool ArchiveObject::SaveCentralDirectory() {
    const uint64_t count = m_spool->Count();
    ZipProgress progress(m_progress, m_progressKinds, cbSave, "", m_path, count);
    // A stop asked for while the directory is written takes effect once it is complete: the
    // archive is never left without its directory, and the caller learns of the stop (cause 106).
    bool stopped = false;
    const auto report = [&](auto&& call) {
        if (stopped)
            return;
        try {
            call();
        } catch (const CZipException& e) {
            if (e.m_iCause != CZipException::abortedAction)
                throw;
            stopped = true;
        }
    };
    // each record whole in one volume, as readers that go by the headers expect
    ZipPosition start{m_sink->VolumeNumber(), m_sink->Position()};
    uint64_t size = 0;
    uint64_t onLastVolume = 0;
    m_spool->ForEachHeader([&](uint64_t i, std::string_view header) {
        size_t together = header.size();
        if (i + 1 == count) {
            // the last header goes with the end records: Info-ZIP's zip cannot join a split
            // archive whose last volume holds the end records alone
            const size_t withEnd = together + BuildEndRecords(count, 1, start.offset, size + together,
                                                              m_sink->Position(), m_sink->VolumeNumber(), start.volume)
                                                  .size();
            if (m_volumeSize == 0 || withEnd <= m_volumeSize)
                together = withEnd;
        }
        const uint32_t volumeBefore = m_sink->VolumeNumber();
        m_sink->KeepTogether(together);
        if (size == 0)
            start = {m_sink->VolumeNumber(), m_sink->Position()};
        onLastVolume = m_sink->VolumeNumber() == volumeBefore ? onLastVolume + 1 : 1;
        m_sink->Write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
        size += header.size();
        report([&] { progress.Step(1); });
        return true;
    });
    const auto endRecords = [&] {
        return BuildEndRecords(count, onLastVolume, start.offset, size, m_sink->Position(), m_sink->VolumeNumber(),
                               start.volume);
    };
    const uint32_t volumeBefore = m_sink->VolumeNumber();
    m_sink->KeepTogether(endRecords().size());
    if (m_sink->VolumeNumber() != volumeBefore)
        onLastVolume = 0;
    if (count == 0)
        start = {m_sink->VolumeNumber(), m_sink->Position()};
    const std::string records = endRecords();
    m_sink->Write(reinterpret_cast<const uint8_t*>(records.data()), records.size());
    report([&] { progress.End(); });
    return stopped;
}

void ArchiveObject::ArchiveSetTempFolder(const std::string& folder, bool create) {
    if (create && !folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw CZipException(CZipException::fileError, Error::FromErrno("creating", folder));
    m_tempFolder = folder;
    if (m_spool)
        m_spool->SetFolder(folder);
}

void ArchiveObject::ArchiveSetPassword(const std::string& password) { ArchiveSetPassword(zip::ZipPassword(password)); }

void ArchiveObject::ArchiveSetPassword(const zip::ZipPassword& password) {
    if (m_password.View() == password.View())
        return;
    m_extractWorkers.reset();  // they hold the password's bytes
    m_password = password;
}

ZipExtractWorkers* ArchiveObject::ExtractWorkers(unsigned threads, size_t bufferSize) {
    if (m_extractWorkers && !m_extractWorkers->Serve(threads, bufferSize))
        m_extractWorkers.reset();
    if (!m_extractWorkers)
        m_extractWorkers = ZipExtractWorkers::Start(*m_source, threads, m_directory->central, m_password.View(), bufferSize);
    return m_extractWorkers.get();
}

bool ArchiveObject::ArchiveSetEncryption(ArchiveEncryption method) {
    using enum ArchiveEncryption;
    if (method != none && method != traditional && method != aes128 && method != aes192 && method != aes256)
        return false;
    m_encryption = method;
    return true;
}

bool ArchiveObject::ArchiveSetCompressionMethod(ArchiveCompression method) {
    if (!IsSupportedMethod(method))
        return false;
    m_method = method;
    return true;
}

void ArchiveObject::ArchiveSetProgressCallback(ArchiveActionCallback* callback, uint32_t kinds) {
    m_progress = callback;
    m_progressKinds = kinds;
}

void ArchiveObject::ArchiveSetVolumeCallback(ArchiveVolumeCallback* callback, int kinds) {
    m_volumeCallback = callback;
    m_volumeKinds = kinds;
}

bool ArchiveObject::ArchiveAddFile(const std::string& path, const std::string& nameInArchive, int level,
                                   int smartLevel, size_t bufferSize) {
    ArchiveAddInfo info;
    info.sourcePath = path;
    info.nameInArchive = nameInArchive;
    info.level = level;
    info.smartLevel = smartLevel;
    info.bufferSize = bufferSize;
    return ArchiveAddFileWithInfo(info);
}

namespace {

// Whether what was made ahead was made as the archive would write the file now.
bool MadeAsNow(const ZipPreparedEntry& prepared, const ArchiveAddInfo& info, ArchiveCompression method,
               ArchiveEncryption encryption, const ZipPassword& password) {
    return prepared.method == method && prepared.encryption == encryption && prepared.password &&
           prepared.password->View() == password.View() && prepared.level == info.level &&
           prepared.smartLevel == info.smartLevel && prepared.bufferSize == info.bufferSize;
}

}  // namespace

bool ArchiveObject::ArchiveAddFileWithInfo(const ArchiveAddInfo& info) {
    if (!m_sink)
        return false;
    RollBackNewEntry();
    const ZipPreparedEntry* prepared =
        info.prepared && MadeAsNow(*info.prepared, info, m_method, m_encryption, m_password) ? info.prepared : nullptr;
    std::optional<ZipFileSource> source;
    ZipEntryRecord record;
    if (prepared) {
        if (prepared->recordFailure)
            std::rethrow_exception(prepared->recordFailure);
        record = prepared->record;
    } else {
        if (info.openedSource)
            source.emplace(info.sourcePath, *info.openedSource);
        else
            source.emplace(info.sourcePath);
        record = NewRecord(info, *source);
    }
    if (prepared)
        AddNewEntry(record, nullptr, prepared, false, prepared->size, info);
    else
        AddNewEntry(record, &*source, nullptr, source->IsFolder(), source->Size(), info);
    return true;
}

bool ArchiveObject::ArchiveAddFolder(const ArchiveFolderInfo& folder) {
    if (!m_sink)
        return false;
    RollBackNewEntry();
    ArchiveAddInfo info;
    info.sourcePath = folder.nameInArchive;
    info.nameInArchive = folder.nameInArchive;
    ZipFileSource source(folder.nameInArchive, static_cast<mode_t>(folder.mode), folder.modificationTime,
                         {folder.uid, folder.gid});
    ZipEntryRecord record = NewRecord(info, source);
    AddNewEntry(record, &source, nullptr, true, 0, info);
    return true;
}

void ArchiveObject::AddNewEntry(ZipEntryRecord& record, ZipEntrySource* data, const ZipPreparedEntry* prepared,
                                bool folder, uint64_t size, const ArchiveAddInfo& info) {
    m_newEntryOpen = true;
    m_newEntryOffset = m_sink->Position();
    m_newEntryVolume = m_sink->VolumeNumber();
    try {
        AddEntryData(record, data, prepared, folder, size, info);
    } catch (const CZipException& e) {
        if (e.m_iCause != CZipException::abortedAction)
            throw;
        // stopped by the callback: the entry is rolled back, so the archive stays consistent
        RollBackNewEntry();
        throw CZipException(CZipException::abortedSafely, e.m_detail);
    }
    m_newEntryOpen = false;
    m_spool->Append(std::move(record));
}

void ArchiveObject::AddEntryData(ZipEntryRecord& record, ZipEntrySource* data, const ZipPreparedEntry* prepared,
                                 bool folder, uint64_t size, const ArchiveAddInfo& info) {
    const bool smart = info.smartLevel & smartCheckEfficiency;
    ZipWriteSettings settings = NewEntrySettings(info, folder, size, m_method, m_encryption, m_password);
    // data made ahead had its AES keys derived where it was made
    if (!prepared && settings.encryption != ArchiveEncryption::none &&
        settings.encryption != ArchiveEncryption::traditional && !m_aesKeys)
        m_aesKeys = std::make_unique<ZipAesKeyPool>();
    settings.aesKeys = m_aesKeys.get();
    settings.cache = m_writeCache.get();

    ZipEntryWriter writer(*m_sink);
    bool worthStoring = false;
    // One pass over the data: read and written, or written as made ahead (its progress steps heard
    // here as they would have been, and its failure met after them).
    const auto pass = [&](uint32_t kind, const ZipPreparedEntry::Pass* made) {
        ZipProgress progress(m_progress, m_progressKinds, kind, record.name, info.sourcePath, size);
        ZipEntryRecord written;
        if (made) {
            for (const uint64_t step : made->steps)
                progress.Step(step);
            if (made->failure)
                std::rethrow_exception(made->failure);
            if (!made->made)
                throw CZipException(CZipException::generic, "the entry was not made ahead: " + record.name);
            written = writer.WriteEncoded(record, made->data, size, settings, worthStoring);
        } else {
            written = writer.Write(record, *data, size, settings, info.bufferSize, progress, worthStoring);
        }
        progress.End();
        return written;
    };
    ZipEntryRecord written = pass(cbAdd, prepared ? &prepared->deflated : nullptr);
    if (smart && worthStoring && m_sink->CanRewrite() && written.diskStart == m_sink->VolumeNumber()) {
        m_sink->TruncateTo(written.localHeaderOffset);
        if (data)
            data->Rewind();
        settings.method = ArchiveCompression::store;
        written = pass(cbAddStore, prepared ? &prepared->stored : nullptr);
    }
    record = std::move(written);
}

void ArchiveObject::RollBackNewEntry() {
    if (!m_newEntryOpen)
        return;
    if (!m_sink->CanRewrite())
        throw CZipException(CZipException::abortedAction, "an unfinished entry cannot be taken back");
    TruncateBackTo(m_newEntryVolume, m_newEntryOffset);
    m_newEntryOpen = false;
}

// Volumes already finished may have been moved away by the volume callback: what an entry
// left there stays, unlisted in the central directory, and the current volume is cut back.
void ArchiveObject::TruncateBackTo(uint32_t volume, uint64_t offset) {
    m_sink->TruncateTo(volume == m_sink->VolumeNumber() ? offset : 0);
}

bool ArchiveObject::ArchiveCloseNewEntry(bool afterException) {
    if (afterException)
        m_error = {};
    if (!m_sink || !m_newEntryOpen)
        return true;
    try {
        RollBackNewEntry();
    } catch (const CZipException& e) {
        if (!afterException)
            throw;
        m_newEntryOpen = false;
        m_error = ArchiveError(e, "removing the unfinished entry from", m_path);
        return false;
    }
    return true;
}

void ArchiveObject::ArchiveRemoveEntry(uint64_t index) {
    if (!m_sink)
        throw CZipException(CZipException::generic, "entries can be removed only while the archive is written");
    const uint64_t count = m_spool->Count();
    if (count == 0 || index != count - 1)
        throw CZipException(CZipException::generic, "only the last entry can be removed");
    RollBackNewEntry();
    const ZipEntryRecord last = m_spool->Entry(index);
    if (!m_sink->CanRewrite())
        throw CZipException(CZipException::generic, "the archive cannot take back what it wrote");
    TruncateBackTo(last.diskStart, last.localHeaderOffset);
    m_spool->DropLast();
}

uint64_t ArchiveObject::ArchiveGetEntryCount() const {
    return m_spool ? m_spool->Count() : m_directory ? m_directory->Count() : 0;
}

bool ArchiveObject::ArchiveGetDirectoryInfo(ArchiveDirectoryInfo& info) const {
    if (!m_source || !m_directory)
        return false;
    info.lastVolume = m_source->LastVolume();
    info.entryCount = m_directory->Count();
    return true;
}

namespace {

void Describe(ZipEntryRecord&& e, std::string_view extra, ArchiveEntryInfo& info) {
    ZipUnixOwner owner;
    info.m_bHasOwner = ReadUnixOwner(extra, owner);
    info.m_uOwner = info.m_bHasOwner ? owner.uid : 0;
    info.m_uGroup = info.m_bHasOwner ? owner.gid : 0;
    info.m_uFlag = e.flag;
    info.m_method = e.method;
    info.m_uCrc32 = e.contentCrc;
    info.m_uComprSize = e.compressedSize;
    info.m_uUncomprSize = e.uncompressedSize;
    info.m_uModDate = e.dosDate;
    info.m_uModTime = e.dosTime;
    info.m_tModificationTime = e.ModificationTime();
    info.m_uAttributes = e.Attributes();
    info.m_uUnixMode = e.UnixMode();
    info.m_encryptionMethod = e.encryption;
    info.m_name = std::move(e.name);
}

bool NameMatches(std::string_view candidate, const std::string& name, bool fileNameOnly) {
    if (fileNameOnly) {
        while (!candidate.empty() && candidate.back() == '/')
            candidate.remove_suffix(1);
        return LastPart(candidate) == name;
    }
    return candidate == name;
}

}  // namespace

bool ArchiveObject::ArchiveGetEntryInfo(ArchiveEntryInfo& info, uint64_t index) const {
    if (index >= ArchiveGetEntryCount())
        return false;
    if (m_spool) {
        ZipEntryRecord e = m_spool->Entry(index);
        const std::string extra = std::move(e.extra);
        Describe(std::move(e), extra, info);
    } else {
        Describe(m_directory->Record(index, true), m_directory->ExtraOf(index), info);
    }
    return true;
}

int64_t ArchiveObject::ArchiveFindEntry(const std::string& name, ArchiveCaseMode /*caseMode*/, bool fileNameOnly) const {
    int64_t found = -1;
    if (m_spool) {
        m_spool->ForEachHeader([&](uint64_t i, std::string_view header) {
            if (NameMatches(ParseCentralHeader(header).rawName, name, fileNameOnly))
                found = static_cast<int64_t>(i);
            return found < 0;
        });
        return found;
    }
    if (!m_directory)
        return -1;
    // A restore looks up every file of its catalogue: by a table made once, not a pass each.
    if (!fileNameOnly)
        return m_directory->Find(name);
    const uint64_t count = m_directory->Count();
    for (uint64_t i = 0; i < count; ++i) {
        if (NameMatches(m_directory->Name(i), name, fileNameOnly))
            return static_cast<int64_t>(i);
    }
    return -1;
}

void ArchiveObject::ArchiveSetChosenFolder(const std::string& folder) {
    m_chosenFolder = folder;
    if (m_extraction)
        m_extraction->folders.SetChosenFolder(folder);
}

void ArchiveObject::ArchiveSetKeepOwners(bool keep) { m_keepOwners = keep && MayGiveFilesAway(); }

void ArchiveObject::ArchiveSetPrivateFolders(bool listed) {
    m_privateFolders = listed;
    if (m_extraction)
        m_extraction->folders.SetPrivate(listed);
}

std::vector<ArchiveMadeFolder> ArchiveObject::ArchiveTakeMadeFolders() {
    std::vector<ArchiveMadeFolder> made;
    if (m_extraction) {
        for (auto& [path, identity] : m_extraction->folders.TakeMade())
            made.push_back({std::move(path), identity});
    }
    return made;
}

ZipExtraction& ArchiveObject::Extraction() {
    if (!m_extraction) {
        m_extraction = std::make_unique<ZipExtraction>();
        m_extraction->folders.SetChosenFolder(m_chosenFolder);
        m_extraction->folders.SetPrivate(m_privateFolders);
    }
    return *m_extraction;
}

bool ArchiveObject::ArchiveExtractEntry(uint64_t index, const std::string& folder, bool keepPath,
                                        const std::string& newName, size_t bufferSize) {
    if (!m_source || index >= ArchiveGetEntryCount())
        return false;
    const ZipEntryRecord e = m_directory->Record(index);
    // a name the caller gives is one of this system's
    const std::string relative = newName.empty() ? SafeRelativePath(e.name, keepPath, NameFormOfHost(e.Host()))
                                                 : SafeRelativePath(newName, keepPath);
    if (e.IsDirectory()) {
        Extraction().folders.Create(folder, keepPath ? relative : std::string());
        return true;
    }
    ExtractTo(e, folder, relative, bufferSize);
    return true;
}

void ArchiveObject::ExtractTo(const ZipEntryRecord& e, const std::string& folder, const std::string& relative,
                              size_t bufferSize) {
    const std::string target = ExtractTargetPath(folder, relative);
    const size_t slash = relative.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    ZipExtraction& state = Extraction();
    UniqueFd into = state.folders.Create(folder, parent);
    state.space.Claim(folder, e.uncompressedSize, target);
    // a failed extraction leaves an existing file as it was and no half-written one
    AtomicFile out;
    const mode_t mode = ExtractedMode(e, state.umask);
    if (!out.OpenIn(std::move(into), target, mode, AtomicFile::Durability::replaceSafe)) {
        // a folder made earlier in this extraction may have gone since: made again and tried once more
        state.folders.Forget();
        if (!out.OpenIn(state.folders.Create(folder, parent), target, mode, AtomicFile::Durability::replaceSafe))
            throw CZipException(CZipException::fileError, out.GetError());
    }
    if (const std::optional<AtomicFile::Owner> owner = ExtractedOwner(e, mode, m_keepOwners))
        out.SetOwner(*owner);
    out.SetModificationTime(e.ModificationTime());
    StoppedSafely([&] {
        ZipProgress progress(m_progress, m_progressKinds, cbExtract, e.name, target, e.uncompressedSize);
        ReadEntryData(*m_source, e, m_directory->central, m_password.View(), bufferSize, progress,
                      [&out](const uint8_t* data, size_t size) {
                          if (!out.Write(std::string_view(reinterpret_cast<const char*>(data), size)))
                              throw CZipException(CZipException::fileError, out.GetError());
                      });
        progress.End();
    });
    GiveFinalName(out);
}

bool ArchiveObject::ArchiveExtractEntries(const std::vector<uint64_t>& indices, const std::string& folder,
                                          bool keepPath, unsigned threads, const ExtractOutcome& outcome,
                                          size_t bufferSize) {
    std::vector<ArchiveExtractItem> items;
    items.reserve(indices.size());
    for (const uint64_t index : indices)
        items.push_back({index, {}});
    return ExtractEntries(items, folder, keepPath, threads, outcome, bufferSize);
}

bool ArchiveObject::ArchiveExtractEntries(const std::vector<ArchiveExtractItem>& items, const std::string& folder,
                                          unsigned threads, const ExtractOutcome& outcome, size_t bufferSize) {
    return ExtractEntries(items, folder, true, threads, outcome, bufferSize);
}

bool ArchiveObject::ExtractEntries(const std::vector<ArchiveExtractItem>& items, const std::string& folder,
                                   bool keepPath, unsigned threads, const ExtractOutcome& outcome, size_t bufferSize) {
    if (!m_source)
        return false;
    for (const ArchiveExtractItem& item : items) {
        if (item.index >= ArchiveGetEntryCount())
            return false;
    }
    Extraction();
    if (threads == 0)
        threads = UsableCores();
    // one entry's outcome; false ends the extraction
    const auto told = [&](uint64_t index, const std::function<void()>& extract) {
        try {
            extract();
        } catch (const CZipException& e) {
            if (IsStop(e))
                throw;
            return outcome(index, &e);
        }
        return outcome(index, nullptr);
    };
    const auto alone = [&](const ArchiveExtractItem& item) {
        return told(item.index, [&] { ArchiveExtractEntry(item.index, folder, keepPath, item.name, bufferSize); });
    };

    // Folders made ahead of their entry's turn, by the entry's place in items, until that turn:
    // an extraction that ends before it removes them again (those still empty), and so leaves
    // the folders a one-thread extraction would have left. Goes after the workers, whose
    // unfinished files may stand in them.
    struct MadeAhead {
        ZipExtractFolders& folders;
        const std::string& root;
        std::map<size_t, std::vector<std::string>> byPlace;
        ~MadeAhead() {
            for (auto place = byPlace.rbegin(); place != byPlace.rend(); ++place) {
                for (auto made = place->second.rbegin(); made != place->second.rend(); ++made)
                    folders.RemoveIfEmpty(root, *made);
            }
        }
    } madeAhead{m_extraction->folders, folder, {}};
    struct Slot {
        Slot(const ArchiveExtractItem& i, size_t p) : item(i), index(i.index), place(p) {}
        const ArchiveExtractItem& item;
        uint64_t index;
        size_t place;  // in items
        bool looked = false;    // its path is known, or that it goes alone
        bool alone = false;     // extracted at its turn by ArchiveExtractEntry
        std::string relative;   // of its file
        std::string parent;     // the folders above it
        uint64_t foldersSeen = 0;  // the folders known when it last waited for its own
        std::unique_ptr<ZipExtractJob> job;  // handed to the helpers
    };
    std::deque<Slot> window;  // indices[head] on; goes after the helpers settle, as they may hold its jobs
    struct Recount {
        ZipExtraction& state;
        ~Recount() { state.space.Forget(); }  // claims of dropped entries were counted
    } recount{*m_extraction};
    ZipExtractWorkers* const workers = items.size() > 1 ? ExtractWorkers(threads, bufferSize) : nullptr;
    struct Settle {
        ZipExtractWorkers* workers;
        ~Settle() {
            if (workers)
                workers->Settle();
        }
    } settle{workers};  // done before the window goes: the helpers may hold its jobs
    if (!workers) {
        for (const ArchiveExtractItem& item : items) {
            if (!alone(item))
                break;
        }
        return true;
    }
    ReadAheadOf(*m_source, *m_directory, items);

    // An entry goes ahead of its turn into folders that exist already, or that it makes ahead
    // when no entry before it in the window is named as one of them: every earlier entry meets
    // the folders a one-thread extraction would have made by then (a file named as a later
    // entry's folder still fails).
    const auto mayMakeAhead = [&](size_t k) {
        const std::string& parent = window[k].parent;
        for (size_t j = 0; j < k; ++j) {
            const std::string& earlier = window[j].relative;
            if (!earlier.empty() && parent.starts_with(earlier) &&
                (parent.size() == earlier.size() || parent[earlier.size()] == '/'))
                return false;
        }
        return true;
    };
    const auto handOver = [&](size_t k, bool turn) {
        Slot& slot = window[k];
        const ZipDirectory& directory = *m_directory;
        if (!slot.looked) {
            slot.looked = true;
            slot.alone = directory.IsDirectory(slot.index);
            try {
                slot.relative =
                    slot.item.name.empty()
                        ? SafeRelativePath(std::string(directory.Name(slot.index)), keepPath,
                                           NameFormOfHost(directory.Host(slot.index)))
                        : SafeRelativePath(slot.item.name, keepPath);
            } catch (const CZipException&) {
                slot.alone = true;  // refused at its turn
            }
            const size_t slash = slot.relative.rfind('/');
            if (slash != std::string::npos)
                slot.parent = slot.relative.substr(0, slash);
        }
        if (slot.alone)
            return;
        bool makeAhead = false;
        if (!turn) {
            // looked up again only once more folders are known
            const uint64_t known = m_extraction->folders.KnownCount();
            if (slot.foldersSeen == known)
                return;
            if (!m_extraction->folders.Knows(folder, slot.parent)) {
                makeAhead = mayMakeAhead(k);
                if (!makeAhead) {
                    slot.foldersSeen = known;
                    return;
                }
            }
        }
        std::unique_ptr<ZipExtractJob> job = workers->NewJob();
        job->record = directory.Record(slot.index);
        job->target = ExtractTargetPath(folder, slot.relative);
        try {
            // a folder known from earlier is opened again by the helper, looked up afresh, so a
            // link put in its place meanwhile is met there
            if (makeAhead) {
                std::vector<std::string>& made = madeAhead.byPlace[slot.place];
                job->folder = m_extraction->folders.Create(folder, slot.parent, true, &made);
            } else if (turn) {
                job->folder = m_extraction->folders.Create(folder, slot.parent);
            } else {
                job->root = m_extraction->folders.Target(folder);
                job->parent = slot.parent;
            }
            m_extraction->space.Claim(folder, job->record.uncompressedSize, job->target);
        } catch (const CZipException&) {
            slot.alone = true;  // meets the same failure at its turn
            return;
        }
        job->mode = ExtractedMode(job->record, m_extraction->umask);
        job->owner = ExtractedOwner(job->record, job->mode, m_keepOwners);
        workers->Queue(*job, turn);
        slot.job = std::move(job);
    };
    // The head entry's file, reported as it is written and named once it is complete.
    const auto finish = [&](Slot& slot) {
        ZipExtractJob& job = *slot.job;
        const ZipEntryRecord& e = job.record;
        ZipExtractWorkers::Known known;
        std::vector<uint32_t> steps;
        const auto follow = [&] {
            while (!workers->Follow(job, known, steps))
                Thread::CheckpointCurrent();
        };
        while (!known.opened && !known.finished)
            follow();
        if (!known.opened)
            return alone(slot.item);  // which looks at the folders again
        return told(slot.index, [&] {
            StoppedSafely([&] {
                ZipProgress progress(m_progress, m_progressKinds, cbExtract, e.name, job.target, e.uncompressedSize);
                for (;;) {
                    for (const uint32_t size : steps)
                        progress.Step(size);
                    steps.clear();
                    if (known.finished)
                        break;
                    follow();
                }
                if (job.failure)
                    std::rethrow_exception(job.failure);
                progress.End();
            });
            GiveFinalName(job.out, &job.folder, job.quietClose ? &job.file : nullptr);
            workers->Dispose(std::move(slot.job));  // its descriptors closed off this thread
        });
    };

    const size_t limit = EntriesAhead(threads);  // once the helpers hold their readers
    size_t next = 0;
    while (next < items.size() || !window.empty()) {
        while (window.size() < limit && next < items.size()) {
            window.emplace_back(items[next], next);
            ++next;
        }
        for (size_t k = 0; k < window.size(); ++k) {
            if (!window[k].job)
                handOver(k, k == 0);
        }
        Slot& head = window.front();
        madeAhead.byPlace.erase(head.place);  // its folders are those of its turn now
        const bool goOn = head.job ? finish(head) : alone(head.item);
        window.pop_front();
        if (!goOn)
            break;
    }
    return true;
}

bool ArchiveObject::ArchiveTestEntry(uint64_t index, size_t bufferSize) {
    if (!m_source || index >= ArchiveGetEntryCount())
        return false;
    const ZipEntryRecord e = m_directory->Record(index);
    try {
        ZipProgress progress(m_progress, m_progressKinds, cbTest, e.name, "", e.uncompressedSize);
        ReadEntryData(*m_source, e, m_directory->central, m_password.View(), bufferSize, progress,
                      [](const uint8_t*, size_t) {});
        progress.End();
    } catch (const CZipException& ex) {
        if (ex.m_iCause == CZipException::abortedAction)
            throw CZipException(CZipException::abortedSafely, ex.m_detail);
        throw;
    }
    return true;
}

}  // namespace platform
