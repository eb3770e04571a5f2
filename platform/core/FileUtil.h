#pragma once
// Whole-file reads, atomic file writes and unique temporary files.
// Failures name the action, the file and the system's reason.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TargetFolder.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// True when the path is a folder (not a link to one) owned by this user; with `privateOnly`, also
// one that nobody else may read or write.
bool IsOwnFolder(const std::string& path, bool privateOnly = false);

// Makes renames and removals in the folder durable; false when it cannot be opened or synced.
bool SyncFolder(const std::string& folder);

// Renames a file within one file system, replacing the target.
Status RenameFile(const std::string& from, const std::string& to);

// The process umask, read without changing it (umask() itself would race with other threads).
FileMode CurrentUmask();

// The largest file ReadWholeFile reads unless told otherwise: settings and small system files.
inline constexpr uint64_t kSettingsFileLimit = uint64_t{16} << 20;
// Catalogues name every file of a backup chain.
inline constexpr uint64_t kCatalogueFileLimit = uint64_t{4} << 30;

// Reads a regular file whole. Anything else is refused without waiting (a FIFO, a device such as
// /dev/zero, a folder), and so is a file larger than `sizeLimit`, which a damaged or hostile file
// could otherwise use to fill the memory.
Result<std::string> ReadWholeFile(const std::string& path, uint64_t sizeLimit = kSettingsFileLimit);
// The same for the file `name` in the folder open on `folder`, opened relative to it; `path` names it
// in errors.
Result<std::string> ReadWholeFileIn(const UniqueFd& folder, const std::string& name, const std::string& path,
                                    uint64_t sizeLimit = kSettingsFileLimit);

// Writes a file so that a crash leaves either the old or the new content, never a mix:
// the data goes to a temporary file in the same folder (named as TempFiles.h says), is flushed to
// the disk and renamed over the target. Without an explicit mode a new file gets kNewFileMode (0600:
// the program's files are private to the user) and an existing file keeps its mode. The first save of a process into a folder first
// removes the temporary files that killed processes left there.
class AtomicFile {
public:
    static constexpr FileMode kKeepMode = static_cast<FileMode>(-1);
    static constexpr FileMode kNewFileMode = 0600;
    // How far Commit takes the data before the rename. crashSafe flushes it to the disk, so a
    // crash leaves the old or the new file. failureSafe only makes sure that a failure leaves
    // the old file and no half-written one: for bulk copies that can be made again (files
    // extracted from an archive), where a flush per file costs far more than the copy. A
    // failureSafe file is made without a name where the system can (O_TMPFILE) and linked under
    // its name by Commit: one change of the folder per file, and a killed process leaves nothing.
    // replaceSafe is failureSafe where the name is free; where it holds a file (a person's, which
    // may exist nowhere else), the new data are flushed (fdatasync) before the name moves over it,
    // so that a crash leaves the old or the new file there, never a torn one.
    // Whatever the durability, a file on a file system whose flush (syncfs) may not reach the disk
    // (SyncfsReachesTheDisk: FUSE, a network file system) has its data flushed before its name:
    // nothing flushed after the names would take them there (FlushesBeforeItsName).
    enum class Durability { crashSafe, failureSafe, replaceSafe };

    AtomicFile() = default;
    ~AtomicFile();  // an uncommitted file is discarded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // A file being written moves whole (a file written on one thread, named on another); the one
    // moved from is left as a new one.
    AtomicFile(AtomicFile&& other) noexcept { *this = std::move(other); }
    AtomicFile& operator=(AtomicFile&& other) noexcept;

    bool Open(const std::string& path, FileMode mode = kKeepMode, Durability durability = Durability::crashSafe);
    // The same in the folder open on `folder` (taken), reached by the caller without links
    // (RootFolder): the temporary file is made, renamed and removed relative to that descriptor,
    // whatever becomes of the folder's path meanwhile. `path` is the file's full path: its last
    // part is the name in the folder, the whole names it in errors.
    bool OpenIn(UniqueFd folder, const std::string& path, FileMode mode = kKeepMode,
                Durability durability = Durability::crashSafe);
    // The same in a folder held open for several files made in it (a restore's files of one
    // folder, the program home's): each holds it until it is named, the last one closes it.
    bool OpenIn(std::shared_ptr<const UniqueFd> folder, const std::string& path, FileMode mode = kKeepMode,
                Durability durability = Durability::crashSafe);
    // The same in a folder held with what is known of it (TargetFolder), which the file asks
    // nothing again. With `madeWithMode` the caller knows that no bit of `mode` is in the umask:
    // where the folder takes the modes of files made in it on a local file system, a file without
    // a name is then made with its mode (permission bits alone) rather than given it as it is
    // finished.
    bool OpenIn(std::shared_ptr<const TargetFolder> folder, const std::string& path, FileMode mode = kKeepMode,
                Durability durability = Durability::crashSafe, bool madeWithMode = false);
    bool Write(std::string_view data);
    // The modification time the file gets on Commit (else the time it was written); a time
    // the file system cannot hold leaves the time it was written.
    void SetModificationTime(time_t time) { m_modificationTime = time; }
    // The owner and group the file gets before it is named, and then `mode` (the owner's change
    // clears set-user and set-group bits, so they are set after it). Only a process that may give
    // files away does so; where the file system refuses, the file keeps its owner and the mode
    // it was opened with.
    struct Owner {
        uint32_t uid = 0;
        uint32_t gid = 0;
        FileMode mode = 0;
    };
    void SetOwner(const Owner& owner) { m_owner = owner; }
    // Whether the file's name holds anything now (a file that Commit would replace).
    bool TargetExists() const;
    // Flushes the data written so far (fdatasync): a file flushed ahead of Commit (on the thread
    // that wrote it) is not flushed again.
    bool FlushData();
    // Whether Commit flushes the file's data before its name whatever its durability: its file
    // system's flush (syncfs) may not reach the disk. A caller naming many such files may flush
    // them ahead, many at once (FlushData, FlushFinished); Commit flushes any it finds unflushed.
    bool FlushesBeforeItsName() const { return !SyncfsReachesItsDisk() && m_durability != Durability::crashSafe; }
    // Whether its file system's flush (syncfs) reaches the disk, as its folder tells.
    bool SyncfsReachesItsDisk() const { return !m_folder || m_folder->SyncfsReaches(); }
    // Flushes the data of a file whose writing is finished (FinishWriting), on any thread, ahead of
    // Commit: for a naming that flushes each file itself (where its file system's flush may not
    // reach the disk). A file under a temporary name is then closed, its close checked, since it
    // is named by that name: until named it holds only its folder. False (the file discarded) on
    // failure.
    bool FlushFinished();
    // Ends the writing: the data flushed as the durability asks, the modification time set; a
    // crashSafe file closed, any other kept open until it is flushed ahead of its name
    // (FlushFinished) or named. Commit then only renames; another thread may do this part before
    // it. False (the temporary file removed, target untouched) on failure.
    bool FinishWriting();
    // What Commit looks at once the file is named: its whole path, or only its name in the folder
    // it was made in (a caller naming many files in one folder checks the folder's path once, after
    // the last of them: PathNames).
    enum class NameCheck { wholePath, inFolder };
    // Flushes, renames over the target and syncs the folder. False (target untouched) on failure;
    // also when, once named, the file's path (as `check` says) does not hold the file written
    // (another user who can write in a folder on its way moved the folder or the file away
    // meanwhile): the file is then left wherever it was taken, and the failure says so (NameNotHeld).
    // With `folder`, the file's hold on its folder is handed there once the file is named, for the
    // caller to close elsewhere, instead of being closed here; with `file` so is the file's own
    // descriptor, unchecked: only for a file whose close reports nothing (CloseReportsNothing).
    bool Commit(std::shared_ptr<const TargetFolder>* folder = nullptr, UniqueFd* file = nullptr,
                NameCheck check = NameCheck::wholePath);
    void Discard();
    const Error& GetError() const { return m_error; }
    // The file's full path as given to Open.
    const std::string& Path() const { return m_path; }
    // A descriptor on the file system the file is written to (its own while it is open, else its
    // folder's): for a flush of that file system before the file is named. Invalid once named.
    const UniqueFd& FileSystemDescriptor() const;
    // The folder the file is made in, as OpenIn took it (shared by the files made in it).
    const std::shared_ptr<const TargetFolder>& Folder() const { return m_folder; }
    // Named by a link of its own descriptor once committed: it took no old file's place.
    bool LinkedItself() const { return m_linkedItself; }

    // For tests: called by Commit with the temporary file's path (a file without a name: the
    // target's) once the data is written, before it is renamed over the target or named, so that
    // a test can end the process there.
    static std::function<void(const std::string& tempPath)> WrittenHook;

private:
    bool Fail(const char* action, const std::string& path);
    // Gives the unnamed file its name (over a file of that name, if any); false with errno.
    bool NameUnnamed();
    // Renames the temporary file to the file's name (over a file of that name, if any); false with errno.
    bool RenameTemporary();
    // Before any name: the data flushed where the file system's flush may not reach the disk.
    bool FlushedForItsName();
    // Before the name moves over an existing file: the data flushed where the durability asks.
    bool ReadyToReplace();
    // Once named: whether the file's path, or its name in its folder, holds the file written; an
    // error where the path could not be looked at for a want of descriptors.
    Result<bool> PathHoldsFile(NameCheck check) const;
    // Closes the named file's descriptor, known by what it is first; false (and the failure kept,
    // nothing of the file ours to remove any more) where the close reports a failure.
    bool CloseNamed();

    std::string m_path;
    std::string m_tempPath;
    std::shared_ptr<const TargetFolder> m_folder;  // where the file is made and renamed
    std::string m_name;      // its name there
    std::string m_tempName;  // the temporary file's name there; empty when there is none
    UniqueFd m_fd;
    bool m_unnamed = false;  // made without a name (failureSafe, where the system can): named on Commit
    bool m_written = false;  // FinishWriting done
    Durability m_durability = Durability::crashSafe;
    std::optional<time_t> m_modificationTime;
    std::optional<Owner> m_owner;
    std::optional<FileMode> m_pendingMode;  // an unnamed file's mode, given as it is finished
    std::optional<FileMode> m_madeWith;     // or the mode it was made with and holds
    bool m_flushed = false;    // FlushData done
    FileIdentity m_writtenAs;  // the file written, as FinishWriting saw it closing it
    bool m_linkedItself = false;  // named by a link of its own descriptor, no name taken over
    Error m_error;
};

Status WriteFileAtomic(const std::string& path, std::string_view content, FileMode mode = AtomicFile::kKeepMode);
// The same in the folder open on `folder` (held from when it was checked: HeldFolder), relative to
// its descriptor: `path`'s last part is the name there, the whole names it in errors.
Status WriteFileAtomicIn(std::shared_ptr<const UniqueFd> folder, const std::string& path, std::string_view content,
                         FileMode mode = AtomicFile::kKeepMode);
// Copies the regular file `from` over `to` as WriteFileAtomic writes, a block at a time: a large
// file (a catalogue) is never held in memory whole. On failure `to` is left as it was.
Status CopyFileAtomic(const std::string& from, const std::string& to);

// Puts the finished file `from` in the place of `path` as WriteFileAtomic(path, its content) would,
// without copying it: flushed to disk, given the mode path had (none: the mode a new file gets),
// renamed over path in one step and the folder synced. Refused with path untouched when `from` cannot
// be flushed or given the mode, or lies on another file system.
Status ReplaceFileWith(const std::string& path, const std::string& from);

// Whether a rename's `error` says that the file system cannot refuse to replace in the rename
// itself (RENAME_NOREPLACE): FUSE file systems (bindfs, sshfs), NFS and ntfs-3g answer EINVAL,
// older kernels ENOSYS.
bool NoReplaceUnsupported(int error);

// Gives a file or folder a new name in one step: afterwards it is found under one of the two names,
// never under both or neither. Refused (EEXIST) when `to` exists, or when it lies on another file
// system. On file systems that cannot refuse in the rename itself (FUSE, NFS, ntfs-3g) a file is
// hard-linked and unlinked (a crash in between leaves both names); a folder, or a file where hard links fail, is renamed after a test that
// the new name is free, which a name made by another program in between would slip past.
Status RenamePath(const std::string& from, const std::string& to);

// Creates a new, empty file named prefix + hexadecimal digits + suffix in the folder and
// returns its full path; the empty text when no file could be created.
std::string MakeTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix = ".tmp");

}  // namespace platform
