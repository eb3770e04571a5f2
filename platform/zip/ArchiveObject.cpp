#include "platform/zip/ArchiveObject.h"

#include <cerrno>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include "platform/core/FileUtil.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Flush.h"
#include "platform/core/NamingBatches.h"
#include "platform/core/TextParts.h"
#include "platform/core/Thread.h"
#include "platform/zip/ZipAesKeyPool.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipDirectorySpool.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipExtractFile.h"
#include "platform/zip/ZipExtractTarget.h"
#include "platform/zip/ZipExtractWindow.h"
#include "platform/zip/ZipExtractWorkers.h"
#include "platform/zip/ZipNewRecord.h"
#include "platform/zip/ZipPreparedEntry.h"
#include "platform/zip/ZipSingleFile.h"
#include "platform/zip/ZipSplitVolumes.h"

namespace platform {

using namespace zip;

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
        throw CZipException(CZipException::generic, "modo de apertura desconocido " + std::to_string(static_cast<int>(mode)));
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
        throw CZipException(CZipException::abortedSafely, m_path + ": se escribió entero antes de que la parada surtiera efecto");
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
    return ArchiveAddFileWithInfo(info).has_value();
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

std::optional<FileVersionRead> ArchiveObject::ArchiveAddFileWithInfo(const ArchiveAddInfo& info) {
    if (!m_sink)
        return std::nullopt;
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
        source->TakeChangedAsRead(info.takeChangedAsRead);
        record = NewRecord(info, *source);
    }
    if (prepared) {
        AddNewEntry(record, nullptr, prepared, false, prepared->size, info);
        return prepared->read;
    }
    AddNewEntry(record, &*source, nullptr, source->IsFolder(), source->Size(), info);
    return source->LastRead();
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
                throw CZipException(CZipException::generic, "la entrada no se preparó de antemano: " + record.name);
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
    if (data)
        data->ConfirmWritten(written.contentCrc);
    record = std::move(written);
}

void ArchiveObject::RollBackNewEntry() {
    if (!m_newEntryOpen)
        return;
    if (!m_sink->CanRewrite())
        throw CZipException(CZipException::abortedAction, "una entrada sin terminar no se puede retirar");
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
        throw CZipException(CZipException::generic, "las entradas solo se pueden quitar mientras se escribe el archivo");
    const uint64_t count = m_spool->Count();
    if (count == 0 || index != count - 1)
        throw CZipException(CZipException::generic, "solo se puede quitar la última entrada");
    RollBackNewEntry();
    const ZipEntryRecord last = m_spool->Entry(index);
    if (!m_sink->CanRewrite())
        throw CZipException(CZipException::generic, "el archivo no puede retirar lo que ya escribió");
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

bool ArchiveObject::ArchiveChangedSinceOpen() const { return m_source && m_source->ChangedSinceOpened(); }

bool ArchiveReadsCompression(ArchiveCompression method) { return IsSupportedMethod(method); }

std::vector<uint64_t> ArchiveObject::ArchiveFolderEntries(std::string_view prefix) const {
    std::vector<uint64_t> found;
    const uint64_t count = m_directory ? m_directory->Count() : 0;
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view name = m_directory->Name(i);
        if (name.ends_with('/') && name.starts_with(prefix))
            found.push_back(i);
    }
    return found;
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

void ArchiveObject::ArchiveSetFolderMaker(ArchiveFolderMaker maker) {
    m_folderMaker = std::move(maker);
    if (m_extraction)
        m_extraction->folders.SetMaker(m_folderMaker);
}

std::vector<ArchiveMadeFolder> ArchiveObject::ArchiveTakeMadeFolders() {
    return m_extraction ? m_extraction->folders.TakeMade() : std::vector<ArchiveMadeFolder>();
}

void ArchiveObject::ArchiveEndExtraction() {
    if (m_extraction) {
        m_extraction->folders.End();
        m_extraction->names.LetGoOfFolders();  // no descriptor below the target outlives the work
        m_extraction->space.Forget();
        m_extraction->umask.reset();  // read again by the next extraction
    }
}

Status ArchiveObject::ArchiveFlushExtracted() {
    return m_extraction ? m_extraction->names.Flush() : Status();
}

ZipExtraction& ArchiveObject::Extraction() {
    if (!m_extraction) {
        m_extraction = std::make_unique<ZipExtraction>();
        m_extraction->folders.SetChosenFolder(m_chosenFolder);
        m_extraction->folders.SetMaker(m_folderMaker);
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

bool ArchiveObject::ArchiveExtractEntryIn(uint64_t index, const HeldFolder& folder, const std::string& name,
                                          size_t bufferSize) {
    if (!m_source || index >= ArchiveGetEntryCount())
        return false;
    const ZipEntryRecord e = m_directory->Record(index);
    if (e.IsDirectory())
        return false;
    if (!folder.IsOpen())
        throw CZipException(CZipException::fileError, Error("extracting", folder.PathOf(name), EBADF));
    ExtractTo(e, folder.Path(), SafeRelativePath(name, false), bufferSize, &folder);
    return true;
}

void ArchiveObject::OpenTarget(AtomicFile& out, const ExtractTarget& target, const HeldFolder* held) {
    ZipExtraction& state = Extraction();
    if (held) {
        state.space.Claim(target.folder, target.size, target.path, held->Descriptor()->Get());
        if (!out.OpenIn(held->Descriptor(), target.path, target.mode, target.durability))
            throw CZipException(CZipException::fileError, out.GetError());
        return;
    }
    const size_t slash = target.relative.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : target.relative.substr(0, slash);
    std::shared_ptr<const TargetFolder> into = state.folders.Create(target.folder, parent);
    state.space.Claim(target.folder, target.size, target.path);
    if (!out.OpenIn(std::move(into), target.path, target.mode, target.durability)) {
        // a folder made earlier in this extraction may have gone since: made again and tried once more
        state.folders.Forget();
        if (!out.OpenIn(state.folders.Create(target.folder, parent), target.path, target.mode, target.durability))
            throw CZipException(CZipException::fileError, out.GetError());
    }
}

void ArchiveObject::ExtractTo(const ZipEntryRecord& e, const std::string& folder, const std::string& relative,
                              size_t bufferSize, const HeldFolder* held) {
    const std::string target = ExtractTargetPath(folder, relative);
    ZipExtraction& state = Extraction();
    // a failed extraction leaves an existing file as it was and no half-written one; a file named
    // in batches is flushed with its batch
    AtomicFile out;
    const mode_t mode = ExtractedMode(e, state.umask);
    const AtomicFile::Durability durability =
        m_naming ? AtomicFile::Durability::failureSafe : AtomicFile::Durability::replaceSafe;
    OpenTarget(out, {folder, relative, target, e.uncompressedSize, mode, durability}, held);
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
    if (!m_naming) {
        // named at once (its data flushed first where AtomicFile says so); the names are flushed
        // by ArchiveFlushExtracted
        std::shared_ptr<const TargetFolder> namedIn;
        GiveFinalName(out, &namedIn);
        state.names.Named(namedIn, target);
        return;
    }
    // flushed by its naming: with its batch's file system, or itself where that flush may not
    // reach the disk
    if (!out.FinishWriting())
        throw CZipException(CZipException::fileError, out.GetError());
    m_naming->Add(std::move(out), e.uncompressedSize);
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
    ZipExtraction& state = Extraction();
    if (threads == 0)
        threads = UsableCores();
    threads = ZipExtractWindow::Helpers(threads, m_naming);
    ZipExtractWorkers* const workers = items.size() > 1 ? ExtractWorkers(threads, bufferSize) : nullptr;
    ZipExtractWindow window({.folder = folder,
                             .keepPath = keepPath,
                             .keepOwners = m_keepOwners,
                             .source = *m_source,
                             .directory = *m_directory,
                             .state = state,
                             .workers = workers,
                             .threads = threads,
                             .progress = m_progress,
                             .progressKinds = m_progressKinds,
                             .naming = m_naming,
                             .outcome = outcome,
                             .alone = [&](const ArchiveExtractItem& item) {
                                 ArchiveExtractEntry(item.index, folder, keepPath, item.name, bufferSize);
                             }});
    window.Run(items);
    return true;
}

bool ArchiveObject::ArchiveTestEntry(uint64_t index, size_t bufferSize) {
    if (!m_source || index >= ArchiveGetEntryCount())
        return false;
    const ZipEntryRecord e = m_directory->Record(index);
    StoppedSafely([&] {
        ZipProgress progress(m_progress, m_progressKinds, cbTest, e.name, "", e.uncompressedSize);
        ReadEntryData(*m_source, e, m_directory->central, m_password.View(), bufferSize, progress,
                      [](const uint8_t*, size_t) {});
        progress.End();
    });
    return true;
}

}  // namespace platform
