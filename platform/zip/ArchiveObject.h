#pragma once
// A ZIP archive, opened for reading or created for writing: the operations the backup run,
// the restore and the archive browsers use. One object serves one thread at a time. Failures
// are CZipException (see CZipException.h for the causes, and ArchiveError there for turning
// one into a platform::Error); the operations that answer FALSE or never throw say so below,
// and GetError keeps what those met.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ArchiveCallback.h"
#include "platform/zip/ArchiveEntryInfo.h"
#include "platform/zip/ArchiveMadeFolder.h"
#include "platform/core/Error.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileUtil.h"
#include "platform/core/FileVersionRead.h"
#include "platform/core/HeldFolder.h"
#include "platform/zip/ArchiveModes.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipPassword.h"

namespace platform {

namespace zip {
class ZipAesKeyPool;
struct ZipPreparedEntry;
class ZipEntrySource;
struct ZipExtraction;
class ZipVolumeSink;
class ZipVolumeSource;
class ZipWriteCache;
enum class ZipVolumeAnswer;
struct ZipEntryRecord;
class ZipDirectory;
class ZipDirectorySpool;
class ZipExtractWorkers;
}  // namespace zip

// One file to add, with what its entry records.
struct ArchiveAddInfo {
    std::string sourcePath;
    // The regular file at sourcePath already open, read from its first byte (its owner keeps it open
    // through the add and closes it); null: the add opens sourcePath itself.
    const ExclusiveReadFile* openedSource = nullptr;
    std::string nameInArchive;
    int level = -1;         // -1 default, 0 store, 1..9
    int smartLevel = 7;     // see ArchiveObject::smartCheckEfficiency
    size_t bufferSize = 65536;
    time_t modificationTime = -1;  // -1: the file's own
    int64_t attributes = -1;       // Windows attribute word; -1: derived from the file
    // The file read and compressed ahead by an ArchiveAddAhead (ArchiveAddAhead.h) of this
    // archive, written in place of reading the file; openedSource is then not used. One made with
    // other settings than the archive's now is passed over, and the file read as without it.
    const zip::ZipPreparedEntry* prepared = nullptr;
    // The last read of a file that keeps changing: what it read is stored as read, even when the
    // file was cut or rewritten meanwhile (the add's outcome tells how); else such a read throws
    // fileChanged.
    bool takeChangedAsRead = false;
};

// One folder to add as a folder entry ("name/"), with what its caller found of it (it is not
// opened by the add): its entry records the mode, the time and the owner.
struct ArchiveFolderInfo {
    std::string nameInArchive;  // '/' is added at its end
    uint32_t mode = 0;          // type (a folder's) and permission bits
    uint32_t uid = 0;
    uint32_t gid = 0;
    time_t modificationTime = 0;
};

// What the central directory of an open archive tells of the archive as a whole.
struct ArchiveDirectoryInfo {
    uint32_t lastVolume = 0;  // the number of the volume holding the end records, 0 first
    uint64_t entryCount = 0;
};

// One entry to extract and the path it gets below the target folder, its folders kept ("" keeps
// the entry's stored name). The path is checked as a stored name is: never outside the folder.
struct ArchiveExtractItem {
    uint64_t index = 0;
    std::string name;
};

class ArchiveAddAhead;
class NamingBatches;

// For the tests: a call made on the thread reading a file being added (the writing thread or a
// worker making it ahead), once the file's data were read to their end and before the file is looked
// at again to know whether it changed meanwhile; null removes it. Set while no archive is written.
void ArchiveSetFileReadHook(std::function<void(const std::string& path)> hook);
// For the tests: a call made on the thread reading an archive, before each read of its bytes (`path`
// the file read); a call that waits stands for a disk or a share that stopped answering. null
// removes it.
void ArchiveSetArchiveReadHook(std::function<void(const std::string& path)> hook);

// Whether this layer reads entries of that compression method (store, deflate, bzip2); an entry of
// any other (deflate64, LZMA, ...) throws CZipException unsupported when it is read.
bool ArchiveReadsCompression(ArchiveCompression method);

class ArchiveObject {
public:
    // Kinds of volume request the volume callback is registered for (bits of a mask).
    enum VolumeKind { volumeSpanned = 1, volumeSplit = 2 };
    // Smart-level bit: an entry whose compressed form is not smaller is stored instead.
    static constexpr int smartCheckEfficiency = 0x4;

    ArchiveObject();
    ~ArchiveObject();  // an archive still being written gets its central directory
    ArchiveObject(const ArchiveObject&) = delete;
    ArchiveObject& operator=(const ArchiveObject&) = delete;

    // Opens path read-only (the central directory is read; throws for a file that is no
    // archive; a split or spanned archive is opened at its last volume) or creates it
    // (createVolumes: split into volumes of volumeSize bytes, the first one
    // firstVolumeShortfall bytes smaller, named ".z01" on and the last one path;
    // createSpanned: the same volumes, each as path on the next disk, volumeSize 0 filling
    // each disk). False, doing nothing, while an archive is open.
    bool ArchiveOpen(const std::string& path, ArchiveOpenMode mode = ArchiveOpenMode::readOnly,
                     uint64_t volumeSize = 0, uint64_t firstVolumeShortfall = 0);
    // normal writes the central directory of a new archive (and throws on failure);
    // afterException drops it and never throws; afterFailure writes it and never throws.
    // Nothing happens when no archive is open. keepTime is accepted as callers pass it and has
    // no effect: the archive's file keeps the time it was written at.
    void ArchiveClose(ArchiveCloseMode mode = ArchiveCloseMode::normal, bool keepTime = false);
    bool IsClosed() const;
    // Of an archive being written: starts putting the entries written so far on the disk, behind
    // the writer, so that the close (which still flushes the whole) finds little left to wait for.
    void ArchiveFlushBehind();

    // The path of the archive open or last opened (while a read-only open reads the directory,
    // the one being opened); "" before the first open.
    const std::string& ArchiveGetPath() const { return m_path; }
    // Where the temporary file of an archive being written goes (its central directory, past
    // ArchiveSetDirectoryMemory): the system's temporary folder when unset or unusable. create
    // makes the folder (its parent must exist); failing to throws.
    void ArchiveSetTempFolder(const std::string& folder, bool create = true);
    const std::string& ArchiveGetTempFolder() const { return m_tempFolder; }
    // "" clears it. Used by every later add (with the encryption below) and every later read.
    void ArchiveSetPassword(const std::string& password = "");
    void ArchiveSetPassword(const zip::ZipPassword& password);
    // The encryption of the entries added from now on while a password is set (none by
    // default). False for a value that is no method.
    bool ArchiveSetEncryption(ArchiveEncryption method);
    // Compression of the entries added from now on (deflate by default). False for a value
    // that is no method.
    bool ArchiveSetCompressionMethod(ArchiveCompression method);
    // How many threads deflate the blocks of a large file being added (1: the calling thread
    // alone; 0, the default: one per core this process may use). Taken when an archive is created. The
    // workers deflate only what the calling thread read and handed them, so they rest while
    // it is paused at a checkpoint or stopped. The benchmark and the tests compare counts.
    void ArchiveSetWorkerThreads(unsigned threads) { m_workerThreads = threads; }
    // How many bytes of the central directory being written wait in memory before they go to an
    // unlinked temporary file (0: 1 MiB); taken when an archive is created. The tests make it
    // small to have every path of that file taken.
    void ArchiveSetDirectoryMemory(size_t bytes) { m_directoryMemory = bytes; }
    void ArchiveSetProgressCallback(ArchiveActionCallback* callback, uint32_t kinds = cbAll);
    // The callback asked for each volume after the first while writing, and for each volume
    // that is not at hand while reading (kinds: volumeSpanned, volumeSplit). Refusing raises
    // CZipException aborted.
    void ArchiveSetVolumeCallback(ArchiveVolumeCallback* callback, int kinds = 3);

    // Adds a file (or a folder) from disk. False when no archive is being written; a file that
    // cannot be read and every other failure throw: a file written while it was read throws
    // fileChanged, its entry unfinished (ArchiveCloseNewEntry takes it back; the caller may read the
    // file again and add it anew). A failed add leaves no part of its entry.
    bool ArchiveAddFile(const std::string& path, const std::string& nameInArchive, int level = -1, int smartLevel = 7,
                        size_t bufferSize = 65536);
    // The same, returning what was read: the version the entry holds (the bytes read, up to the size
    // its open saw) and how the file changed while it was read (platform::FileVersionRead); nothing
    // when no archive is being written.
    std::optional<FileVersionRead> ArchiveAddFileWithInfo(const ArchiveAddInfo& info);
    // Adds a folder entry (no data) as the caller describes the folder; false when no archive is
    // being written, and throws as an add does (for a mode that is not a folder's too).
    bool ArchiveAddFolder(const ArchiveFolderInfo& folder);
    // After an exception in an add: drops what is left of the unfinished entry. With
    // afterException it never throws: false when that failed (GetError tells why).
    bool ArchiveCloseNewEntry(bool afterException = false);
    // Removes the last entry of an archive being written; throws for any other entry. Of an
    // entry that began in a volume already finished, that part stays as unlisted bytes.
    void ArchiveRemoveEntry(uint64_t index);

    uint64_t ArchiveGetEntryCount() const;
    // False when no archive was read.
    bool ArchiveGetDirectoryInfo(ArchiveDirectoryInfo& info) const;
    // False for a bad index.
    bool ArchiveGetEntryInfo(ArchiveEntryInfo& info, uint64_t index) const;
    // Of an archive open for reading: whether a file of its volumes was written to, cut or replaced
    // since it was opened (ZipVolumeSource::ChangedSinceOpened), so that its directory, read then,
    // may no longer describe it. False when no archive is read.
    bool ArchiveChangedSinceOpen() const;
    // The index of the entry of that name (or, with fileNameOnly, whose last part is name);
    // -1 when there is none. caseMode is accepted as callers pass it and ignored: names
    // compare exactly, as file names do on this system, so that of two entries whose names
    // differ only in case the one asked for is found.
    int64_t ArchiveFindEntry(const std::string& name, ArchiveCaseMode caseMode = ArchiveCaseMode::byDefault,
                             bool fileNameOnly = false) const;
    // The indices of the folder entries ("name/") of the archive read whose names begin with
    // `prefix`, in the archive's order.
    std::vector<uint64_t> ArchiveFolderEntries(std::string_view prefix) const;
    // A folder the person chose that the folders given to the extractions below lie in (a
    // restore's destination): the parts of such a folder's path below it are walked with no link
    // at all, those up to it as the link rule allows (platform::RootFolder). Empty (the default):
    // the link rule on every part. Kept until changed, across archives.
    void ArchiveSetChosenFolder(const std::string& folder);
    // Of the extractions from now on: when the process may give files away (root), each file gets
    // the owner and group its entry records (the "ux" field), with its set-user and set-group bits,
    // before it is named; entries without an owner, and every file of an ordinary user's
    // extraction, are the user's. Off by default. Kept until changed, across archives.
    void ArchiveSetKeepOwners(bool keep);
    // Of the extractions from now on: each folder they make is given what `maker` decides for it
    // (its owner and mode: a restore's folders are their owners' from the start) before it has its
    // name (FolderMaker.h) and listed for ArchiveTakeMadeFolders, for the caller to finish once it is done (as a
    // restore does at its end). Null (the default): folders are made 0777 less the umask.
    void ArchiveSetFolderMaker(ArchiveFolderMaker maker);
    // The folders made through the maker since the last call, outermost first.
    std::vector<ArchiveMadeFolder> ArchiveTakeMadeFolders();
    // The end of a caller's extractions from an archive it keeps open: the target folders they
    // opened (held for the entries to come) are let go, so that no descriptor of them outlives the
    // caller's work; the next extraction opens them again. The folders made private and not yet
    // taken stay listed. Closing the archive lets them go too.
    void ArchiveEndExtraction();
    // Of the extractions from now on: each file is handed to `batches` once written, which names it
    // once its data are on the disk (NamingBatches.h), instead of being named at once; an outcome
    // then tells the file written and handed on, and its naming is told by `batches`. Null (the
    // default): named at once, a file that replaces another flushed first (so is any on a file
    // system whose flush may not reach the disk: AtomicFile's rule). Kept until changed.
    void ArchiveSetNamingBatches(NamingBatches* batches) { m_naming = batches; }
    // The files named at once since the last call (without naming batches) on the disk with their
    // names, each by its own file system (NamesToFlush.h): on a FUSE or network file system each
    // was flushed before its name. The error of the first flush that failed.
    Status ArchiveFlushExtracted();
    // Writes the entry below folder (with its stored path when keepPath, else its name only;
    // newName replaces the name), creating folders and replacing an existing file. False for
    // a bad index; failures throw. Never writes outside folder.
    bool ArchiveExtractEntry(uint64_t index, const std::string& folder, bool keepPath = true,
                             const std::string& newName = "", size_t bufferSize = 65536);
    // The file entry written as `name` (a plain name) into the folder held open as `folder` (a
    // program's own folder, held since it was checked), made and named relative to its descriptor,
    // never through its path, which names it in errors; otherwise as ArchiveExtractEntry. False
    // for a bad index or a folder entry; failures throw.
    bool ArchiveExtractEntryIn(uint64_t index, const HeldFolder& folder, const std::string& name,
                               size_t bufferSize = 65536);
    // What ArchiveExtractEntries tells of each entry, in entry order on the calling thread: null
    // when the entry was extracted, else why not. Answering false ends the extraction there.
    using ExtractOutcome = std::function<bool(uint64_t index, const CZipException* failure)>;
    // Extracts the entries below folder as ArchiveExtractEntry(index, folder, keepPath) one
    // after another would: the same files, the same failures told to outcome, the same progress
    // callbacks in the same order on the calling thread. With threads > 1 (0: one per usable
    // core) the files of a one-file archive are created, written, given their times and, where
    // they replace a file, flushed to the disk on that many helper threads, and named on the
    // calling thread at their turn (an archive in volumes, whose volumes are read in turn, goes one
    // entry at a time); each helper holds one entry's buffers, and at most 16 * threads files (256
    // in all, fewer where the descriptors this process may still open are short: each holds its
    // folder's and its own) wait for their names. An entry that finds no descriptor free is tried
    // again once the rest of the extraction has given back what it held (the helpers' folders and
    // files, the files handed to naming batches, named); only where nothing was held is the want of
    // descriptors told as its failure. Pausing the calling thread (one of ours) pauses
    // the helpers. A stop by the callback throws
    // abortedSafely once the entries begun after the stopped one are dropped; entries before it
    // stay extracted; any other exception thrown by outcome or the callback passes through the
    // same way. False for a bad index (nothing is extracted).
    bool ArchiveExtractEntries(const std::vector<uint64_t>& indices, const std::string& folder, bool keepPath,
                               unsigned threads, const ExtractOutcome& outcome, size_t bufferSize = 65536);
    // The same with a path of its own below folder for each entry, as ArchiveExtractEntry(index,
    // folder, true, name) one after another would; a name that would lead outside folder fails
    // that entry alone (unsafeName, told to outcome).
    bool ArchiveExtractEntries(const std::vector<ArchiveExtractItem>& items, const std::string& folder,
                               unsigned threads, const ExtractOutcome& outcome, size_t bufferSize = 65536);
    // Decrypts and decompresses the entry and checks its CRC-32. False for a bad index; a
    // failed check throws (badCrc, badPassword, badZipFile).
    bool ArchiveTestEntry(uint64_t index, size_t bufferSize = 65536);

    // What the last ArchiveCloseNewEntry or ArchiveClose that must not throw met (unset when
    // it met nothing): the unfinished entry not taken back, the directory not written after a
    // failure, the last bytes of an abandoned archive not written.
    const Error& GetError() const { return m_error; }

private:
    friend class ArchiveAddAhead;  // takes the settings and the workers of the archive being written

    // data: the file to read, or null with prepared: what was made of it ahead.
    // Writes the entry of a record made for the add (its data as AddEntryData takes it) and lists it.
    void AddNewEntry(zip::ZipEntryRecord& record, zip::ZipEntrySource* data, const zip::ZipPreparedEntry* prepared,
                     bool folder, uint64_t size, const ArchiveAddInfo& info);
    void AddEntryData(zip::ZipEntryRecord& record, zip::ZipEntrySource* data, const zip::ZipPreparedEntry* prepared,
                      bool folder, uint64_t size, const ArchiveAddInfo& info);
    void CloseWriting(ArchiveCloseMode mode);
    void RollBackNewEntry();
    void TruncateBackTo(uint32_t volume, uint64_t offset);
    zip::ZipVolumeAnswer AskVolume(ArchiveVolumeCode code, uint32_t volumeNeeded, uint64_t value, bool spanned);
    bool SaveCentralDirectory();  // true when a callback asked to stop
    bool ExtractEntries(const std::vector<ArchiveExtractItem>& items, const std::string& folder, bool keepPath,
                        unsigned threads, const ExtractOutcome& outcome, size_t bufferSize);
    // Where one entry's file goes: `relative` below `folder`, its full path, its size and how it is made.
    struct ExtractTarget {
        const std::string& folder;
        const std::string& relative;
        const std::string& path;
        uint64_t size = 0;
        FileMode mode = 0;
        AtomicFile::Durability durability;
    };
    // `held`: the folder held open the file goes straight into, else the folder found below `folder`.
    void ExtractTo(const zip::ZipEntryRecord& record, const std::string& folder, const std::string& relative,
                   size_t bufferSize, const HeldFolder* held = nullptr);
    void OpenTarget(AtomicFile& out, const ExtractTarget& target, const HeldFolder* held);

    std::unique_ptr<zip::ZipAesKeyPool> m_aesKeys;  // made at the first AES entry
    std::unique_ptr<zip::ZipVolumeSink> m_sink;
    std::unique_ptr<zip::ZipWriteCache> m_writeCache;  // while an archive is written
    unsigned m_workerThreads = 0;
    std::unique_ptr<zip::ZipVolumeSource> m_source;
    std::unique_ptr<zip::ZipDirectory> m_directory;  // entries read
    std::unique_ptr<zip::ZipDirectorySpool> m_spool;  // headers of the entries written so far
    size_t m_directoryMemory = 0;
    std::unique_ptr<zip::ZipExtraction> m_extraction;  // made by the first extraction
    std::string m_chosenFolder;                         // see ArchiveSetChosenFolder
    bool m_keepOwners = false;                          // see ArchiveSetKeepOwners (and the process is root)
    ArchiveFolderMaker m_folderMaker;                   // see ArchiveSetFolderMaker
    NamingBatches* m_naming = nullptr;                  // see ArchiveSetNamingBatches
    zip::ZipExtraction& Extraction();                   // m_extraction, made when missing
    // The helpers of an extraction of the archive read, kept for the next one (null where there are none).
    zip::ZipExtractWorkers* ExtractWorkers(unsigned threads, size_t bufferSize);
    std::string m_path;
    uint64_t m_volumeSize = 0;
    uint64_t m_firstVolumeShortfall = 0;
    bool m_newEntryOpen = false;     // an add began and did not finish
    uint64_t m_newEntryOffset = 0;   // where that entry's local header starts
    uint32_t m_newEntryVolume = 0;
    std::string m_tempFolder;
    zip::ZipPassword m_password;
    ArchiveEncryption m_encryption = ArchiveEncryption::none;
    ArchiveCompression m_method = ArchiveCompression::deflate;
    ArchiveActionCallback* m_progress = nullptr;
    uint32_t m_progressKinds = 0;
    ArchiveVolumeCallback* m_volumeCallback = nullptr;
    int m_volumeKinds = 0;
    Error m_error;
    // Last, so that it goes before the source its helpers read and the password they hold.
    std::unique_ptr<zip::ZipExtractWorkers> m_extractWorkers;
};

}  // namespace platform
