#include "platform/core/FileUtil.h"

#include "platform/core/OpenFileLimit.h"

#include "platform/core/FileReader.h"
#include "platform/core/Flush.h"
#include "platform/core/Processes.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TextParts.h"
#include "platform/core/ErrorReasons.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool SyncFolder(const std::string& folder) { return FlushFolder(folder).Ok(); }

Status RenameFile(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0)
        return Error::FromErrno("renaming " + from + " to", to);
    return {};
}

FileMode CurrentUmask() {
    const std::string mask = OwnStatusField("Umask");
    unsigned value = 022;
    (void)std::from_chars(mask.data(), mask.data() + mask.size(), value, 8);
    return static_cast<mode_t>(value);
}

bool NoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

namespace {

// A rename that will not replace, where the file system cannot promise it in one call. A file is
// linked under its new name (which fails when the name is taken) and its old name removed. Where no
// hard link can be made (a folder; a file system without them) the new name is tested just before
// a plain rename: something made under that name between the test and the rename is replaced.
// Only another program racing for the same new name can do that.
int RenameCheckedByHand(const std::string& from, const std::string& to) {
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    if (errno == EEXIST || errno == ENOENT || errno == EXDEV || errno == ENAMETOOLONG || errno == EACCES)
        return errno;
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Status RenamePath(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (NoReplaceUnsupported(error))
        error = RenameCheckedByHand(from, to);
    if (error != 0)
        return Error("renaming " + from + " to", to, error);
    return {};
}

namespace {

// The mode a file put in place of `path` gets: the old file's, else the user's alone. What the
// program writes this way (configuration, catalogues, status files) is nobody else's business.
// `name` is relative to the folder's descriptor (AT_FDCWD for a path as it stands).
FileMode ModeOfReplacement(int folder, const std::string& name) {
    struct stat st {};
    return fstatat(folder, name.c_str(), &st, 0) == 0 ? static_cast<FileMode>(st.st_mode & 07777)
                                                       : AtomicFile::kNewFileMode;
}

}  // namespace

bool IsOwnFolder(const std::string& path, bool privateOnly) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (!privateOnly || (st.st_mode & 077) == 0);
}

namespace {

// The rest of the file `reader` opened, to its end.
Result<std::string> ReadToTheEnd(FileReader& reader) {
    std::string content;
    content.reserve(static_cast<size_t>(reader.OpenedSize()));
    char buffer[65536];
    for (;;) {
        const long n = reader.Read(buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0)
            return reader.GetError();
        content.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path, uint64_t sizeLimit) {
    FileReader reader;
    if (!reader.Open(path, sizeLimit))
        return reader.GetError();
    return ReadToTheEnd(reader);
}

Result<std::string> ReadWholeFileIn(const UniqueFd& folder, const std::string& name, const std::string& path,
                                    uint64_t sizeLimit) {
    FileReader reader;
    if (!reader.OpenIn(folder, name, path, sizeLimit))
        return reader.GetError();
    return ReadToTheEnd(reader);
}

std::function<void(const std::string& tempPath)> AtomicFile::WrittenHook;

AtomicFile::~AtomicFile() { Discard(); }

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this == &other)
        return *this;
    Discard();
    m_path = std::exchange(other.m_path, {});
    m_tempPath = std::exchange(other.m_tempPath, {});
    m_folder = std::move(other.m_folder);
    m_name = std::exchange(other.m_name, {});
    m_tempName = std::exchange(other.m_tempName, {});
    m_fd = std::move(other.m_fd);
    m_unnamed = std::exchange(other.m_unnamed, false);
    m_written = std::exchange(other.m_written, false);
    m_durability = other.m_durability;
    m_modificationTime = std::exchange(other.m_modificationTime, std::nullopt);
    m_owner = std::exchange(other.m_owner, std::nullopt);
    m_pendingMode = std::exchange(other.m_pendingMode, std::nullopt);
    m_madeWith = std::exchange(other.m_madeWith, std::nullopt);
    m_flushed = std::exchange(other.m_flushed, false);
    m_writtenAs = std::exchange(other.m_writtenAs, {});
    m_linkedItself = std::exchange(other.m_linkedItself, false);
    m_error = std::exchange(other.m_error, {});
    return *this;
}

bool AtomicFile::Fail(const char* action, const std::string& path) {
    m_error = Error::FromErrno(action, path);
    Discard();
    return false;
}

namespace {

// The folder a file at `path` lies in, for making and renaming files in it; links in the path are
// followed. A folder whose entries cannot be read is still written in.
UniqueFd OpenFolderOf(const std::string& path) {
    const std::string folder = path.find('/') == std::string::npos ? "." : FolderOf(path);
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == EACCES)
        fd.Reset(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return fd;
}

std::string ProcPathOf(const UniqueFd& fd) { return "/proc/self/fd/" + std::to_string(fd.Get()); }

// Names the unnamed file `fd` beside the file `name` of the folder and renames it over that one,
// so that the name holds the old file or the new one, never neither; false with errno. `tempName`
// holds the name beside while there is one (a killed process leaves it to the stale sweep). The
// file is linked by its descriptor where `byDescriptor` (AT_EMPTY_PATH), else through /proc.
bool LinkBesideAndReplace(const UniqueFd& fd, bool byDescriptor, const UniqueFd& folder, const std::string& name,
                          std::string& tempName) {
    const std::string self = byDescriptor ? std::string() : ProcPathOf(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TempNameFor(name);
        const int linked = byDescriptor
                               ? linkat(fd.Get(), "", folder.Get(), tempName.c_str(), AT_EMPTY_PATH)
                               : linkat(AT_FDCWD, self.c_str(), folder.Get(), tempName.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0)
            break;
        tempName.clear();
        if (errno != EEXIST)
            return false;
    }
    if (tempName.empty()) {
        errno = EEXIST;
        return false;
    }
    const bool renamed = renameat(folder.Get(), tempName.c_str(), folder.Get(), name.c_str()) == 0;
    const int error = errno;
    if (!renamed)
        unlinkat(folder.Get(), tempName.c_str(), 0);
    tempName.clear();
    errno = error;
    return renamed;
}

// Whether a file made without a name can be named later through /proc/self/fd (linkat), asked once.
bool CanNameUnnamedFiles() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A new file in the folder that has no name yet (O_TMPFILE), made with `mode` (nothing can open it
// before it has a name): it shows in the folder only once named whole, and goes with its
// descriptor otherwise (also when the process is killed). Not open where the file system or the
// system cannot make or name one: the caller uses a temporary name.
UniqueFd MakeUnnamedFileIn(const UniqueFd& folder, FileMode mode) {
    if (!CanNameUnnamedFiles())
        return UniqueFd();
    return UniqueFd(openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
}

// Makes the folder's entries durable; a folder that cannot be flushed (EINVAL), or that was opened
// only to reach it (EBADF), has nothing more to do.
void FlushFolderEntries(const UniqueFd& folder) { (void)fsync(folder.Get()); }

}  // namespace

bool AtomicFile::Open(const std::string& path, FileMode mode, Durability durability) {
    UniqueFd folder = OpenFolderOf(path);
    if (!folder) {
        Discard();
        m_error = Error::FromErrno("creating", path);
        return false;
    }
    return OpenIn(std::move(folder), path, mode, durability);
}

bool AtomicFile::OpenIn(UniqueFd folder, const std::string& path, FileMode mode, Durability durability) {
    return OpenIn(TargetFolder::Hold(std::move(folder)), path, mode, durability);
}

bool AtomicFile::OpenIn(std::shared_ptr<const UniqueFd> folder, const std::string& path, FileMode mode,
                        Durability durability) {
    return OpenIn(TargetFolder::Hold(std::move(folder)), path, mode, durability);
}

bool AtomicFile::OpenIn(std::shared_ptr<const TargetFolder> folder, const std::string& path, FileMode mode,
                        Durability durability, bool madeWithMode) {
    Discard();
    m_error = {};
    m_path = path;
    m_durability = durability;
    m_modificationTime.reset();
    m_owner.reset();
    m_pendingMode.reset();
    m_madeWith.reset();
    m_flushed = false;
    m_writtenAs = {};
    m_linkedItself = false;
    m_folder = folder ? std::move(folder) : TargetFolder::Hold(UniqueFd());
    const size_t slash = path.rfind('/');
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folderPath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // what killed saves left there, swept in the folder held, whatever its path names by now
    m_folder->SweepOnce(folderPath.empty() ? "." : FolderOf(path));
    const bool madeWith = madeWithMode && m_folder->TakesModes() && m_folder->ClosesQuietly() && mode != kKeepMode &&
                          (mode & ~FileMode{0777}) == 0;
    if (durability != Durability::crashSafe)
        m_fd = MakeUnnamedFileIn(m_folder->Descriptor(), madeWith ? mode : kNewFileMode);
    m_unnamed = static_cast<bool>(m_fd);
    if (!m_unnamed) {
        m_fd = MakeTempFileIn(m_folder->Descriptor(), m_name, m_tempName);
        if (!m_fd) {
            m_tempName.clear();
            return Fail("creating", path);
        }
        m_tempPath = folderPath + m_tempName;
    } else {
        m_tempPath = path;  // what a failure names
    }
    if (mode == kKeepMode)
        mode = ModeOfReplacement(m_folder->Get(), m_name);
    if (m_unnamed) {
        // nothing can open a file without a name: it gets its mode once, as it is made or as it
        // is finished (after its owner, where it gets one)
        if (madeWith)
            m_madeWith = mode;
        else
            m_pendingMode = mode;
        return true;
    }
    if (fchmod(m_fd.Get(), mode) != 0)
        return Fail("creating", m_tempPath);
    return true;
}

bool AtomicFile::Write(std::string_view data) {
    if (!m_fd || m_written) {
        if (!m_error.IsSet())
            m_error = Error("writing", m_path, ErrorReason::NotOpenForWriting);
        return false;
    }
    while (!data.empty()) {
        const ssize_t n = write(m_fd.Get(), data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("writing", m_tempPath);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool AtomicFile::FinishWriting() {
    if (!m_fd || m_written) {
        if (!m_error.IsSet())
            m_error = Error("writing", m_path, ErrorReason::NotOpenForWriting);
        return false;
    }
    if (m_durability == Durability::crashSafe) {
        if (fsync(m_fd.Get()) != 0)
            return Fail("writing", m_tempPath);
        m_flushed = true;
    }
    // where the owner cannot be given, or its mode not, the file keeps the mode it was opened with
    // (a file made with its owner's mode keeps it: the owner's change clears only set-user and
    // set-group bits, which a file is never made with)
    bool modeGiven = !m_pendingMode;
    if (m_owner && fchown(m_fd.Get(), m_owner->uid, m_owner->gid) == 0 && m_owner->mode != m_madeWith)
        modeGiven = fchmod(m_fd.Get(), m_owner->mode) == 0 || modeGiven;
    if (!modeGiven && fchmod(m_fd.Get(), *m_pendingMode) != 0)
        return Fail("creating", m_tempPath);
    m_pendingMode.reset();
    m_madeWith.reset();
    // a file that stays open is known by its descriptor when named; one closed here now
    const bool staysOpen = m_unnamed || m_durability != Durability::crashSafe;
    m_writtenAs = staysOpen ? FileIdentity{} : IdentityOrNone(m_fd);
    if (m_modificationTime) {
        // its access time the moment it was written, given with it: a FUSE server (bindfs) drops
        // a modification time that comes without its access time
        const struct timespec times[2] = {{0, UTIME_NOW}, {*m_modificationTime, 0}};
        futimens(m_fd.Get(), times);  // a time the file system cannot hold is not worth failing for
    }
    // an unnamed file stays open: it is named through its descriptor; so does any other that is
    // not crashSafe, which may have to be flushed before its name (a replaceSafe one before it
    // moves over an existing file, one named in batches where its file system's flush may not
    // reach the disk)
    if (!staysOpen && !m_fd.Close())
        return Fail("writing", m_tempPath);
    m_written = true;
    return true;
}

const UniqueFd& AtomicFile::FileSystemDescriptor() const {
    return m_fd || !m_folder ? m_fd : m_folder->Descriptor();
}

bool AtomicFile::TargetExists() const {
    struct stat st {};
    return m_folder && fstatat(m_folder->Get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool AtomicFile::FlushData() {
    if (!m_fd) {
        if (!m_error.IsSet())
            m_error = Error("writing", m_path, ErrorReason::NotOpenForWriting);
        return false;
    }
    if (m_flushed)
        return true;
    if (fdatasync(m_fd.Get()) != 0)
        return Fail("writing", m_tempPath);
    m_flushed = true;
    return true;
}

bool AtomicFile::FlushFinished() {
    if (!m_written) {
        if (!m_error.IsSet())
            m_error = Error("writing", m_path, ErrorReason::NotOpenForWriting);
        return false;
    }
    if (!FlushData())
        return false;
    if (m_unnamed)
        return true;  // named through its descriptor
    if (const FileIdentity written = IdentityOrNone(m_fd); written.IsKnown())
        m_writtenAs = written;
    if (!m_fd.Close())
        return Fail("writing", m_tempPath);
    return true;
}

bool AtomicFile::FlushedForItsName() {
    if (SyncfsReachesItsDisk() || m_flushed || !m_fd)
        return true;  // a file closed before its name was flushed then (crashSafe, FlushFinished)
    if (fdatasync(m_fd.Get()) != 0)
        return false;
    m_flushed = true;
    return true;
}

bool AtomicFile::ReadyToReplace() {
    if (m_durability != Durability::replaceSafe || m_flushed)
        return true;
    const int error = errno;
    if (fdatasync(m_fd.Get()) != 0)
        return false;
    m_flushed = true;
    errno = error;
    return true;
}

bool AtomicFile::NameUnnamed() {
    // By the descriptor itself where the system lets this process (its own file: Linux 6.10 on, or
    // a process that may read any file), which spares the look-up of /proc/self/fd; ENOENT where it
    // does not, and then /proc is asked from here on.
    static std::atomic<bool> byDescriptor{true};
    // A restore over a tree replaces file after file: where the last file this thread named took
    // the place of one, the next one most likely does too, and a link under its name would only
    // fail first. The rename over it gives a free name as well; a failureSafe file needs no flush
    // for it, so a wrong guess costs one call, and every 64th file tries the plain link again.
    thread_local bool lastReplaced = false;
    thread_local unsigned guessed = 0;
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (lastReplaced && m_durability == Durability::failureSafe && ++guessed % 64 != 0) {
            if (LinkBesideAndReplace(m_fd, true, m_folder->Descriptor(), m_name, m_tempName))
                return true;
            lastReplaced = false;
            return false;
        }
        if (linkat(m_fd.Get(), "", m_folder->Get(), m_name.c_str(), AT_EMPTY_PATH) == 0) {
            lastReplaced = false;
            m_linkedItself = true;
            return true;
        }
        if (errno == EEXIST) {
            lastReplaced = true;
            return ReadyToReplace() && LinkBesideAndReplace(m_fd, true, m_folder->Descriptor(), m_name, m_tempName);
        }
        if (errno != ENOENT)
            return false;
    }
    if (linkat(AT_FDCWD, ProcPathOf(m_fd).c_str(), m_folder->Get(), m_name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        byDescriptor.store(false, std::memory_order_relaxed);
        m_linkedItself = true;
        return true;
    }
    return errno == EEXIST && ReadyToReplace() && LinkBesideAndReplace(m_fd, false, m_folder->Descriptor(), m_name, m_tempName);
}

bool AtomicFile::RenameTemporary() {
    if (m_durability == Durability::replaceSafe && !m_flushed) {
        // a free name is taken without a flush; a taken one only once the data are on the disk
        if (renameat2(m_folder->Get(), m_tempName.c_str(), m_folder->Get(), m_name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST && !NoReplaceUnsupported(errno))
            return false;
        if ((errno == EEXIST || TargetExists()) && !ReadyToReplace())
            return false;
    }
    return renameat(m_folder->Get(), m_tempName.c_str(), m_folder->Get(), m_name.c_str()) == 0;
}

Result<bool> AtomicFile::PathHoldsFile(NameCheck check) const {
    // A link of the file itself gave the name this file: only a folder on the way can have moved.
    if (check == NameCheck::inFolder && m_linkedItself)
        return true;
    FileIdentity written = m_writtenAs;
    if (!written.IsKnown() && m_fd)
        written = IdentityOrNone(m_fd);
    if (!written.IsKnown())
        return true;  // nothing seen to compare with
    if (check == NameCheck::wholePath) {
        // The whole path as a person reads it: a folder on the way moved away takes the name with
        // it, and a link put in its place reaches the file only through a link the restore never
        // follows. A path that cannot be looked at (a folder on it no longer searchable) does not
        // show the file at its name either; a look that had no descriptor to look with says
        // nothing of the path, and is told as that.
        const Result<bool> named = PathNames(m_path, written);
        if (!named && IsWantOfDescriptors(named.GetError().SystemCode()))
            return Error("renaming", m_path, named.GetError().SystemCode());
        return named && *named;
    }
    struct stat inFolder {};
    return fstatat(m_folder->Get(), m_name.c_str(), &inFolder, AT_SYMLINK_NOFOLLOW) == 0 &&
           IdentityOf(inFolder) == written;
}

bool AtomicFile::Commit(std::shared_ptr<const TargetFolder>* folder, UniqueFd* file, NameCheck check) {
    if (!m_written && !FinishWriting())
        return false;
    m_written = false;
    const bool crashSafe = m_durability == Durability::crashSafe;
    if (!FlushedForItsName())
        return Fail("writing", m_tempPath);
    if (WrittenHook)
        WrittenHook(m_tempPath);
    if (m_unnamed ? !NameUnnamed() : !RenameTemporary())
        return Fail("renaming", m_path);
    // A file not handed on is closed before its whole path is looked at, which takes a descriptor
    // of its own (at a low limit of open files, the one the file held).
    if (check == NameCheck::wholePath && !file && m_fd && !CloseNamed())
        return false;
    if (const Result<bool> held = PathHoldsFile(check); !held || !*held) {
        // named, and taken away from its name (or not to be looked at): nothing of it is ours to
        // remove any more
        m_tempName.clear();
        Discard();
        m_error = held ? Error("renaming", m_path, ErrorReason::NameNotHeld) : held.GetError();
        return false;
    }
    if (m_fd) {
        if (file)
            *file = std::move(m_fd);
        else if (!CloseNamed())
            return false;
    }
    m_tempName.clear();
    m_tempPath.clear();
    if (crashSafe && m_folder->SyncfsReaches())
        FlushFolderEntries(m_folder->Descriptor());
    else if (crashSafe)
        (void)FlushNamesIn(m_folder->Descriptor(), m_path);  // the folder's flush may not reach the disk
    if (folder)
        *folder = std::move(m_folder);
    m_folder.reset();
    return true;
}

bool AtomicFile::CloseNamed() {
    // named whole: a failure of the close is the system's late word on data it took
    if (!m_writtenAs.IsKnown())
        m_writtenAs = IdentityOrNone(m_fd);
    if (m_fd.Close())
        return true;
    m_error = Error::FromErrno("writing", m_path);
    m_tempName.clear();
    m_tempPath.clear();
    m_folder.reset();
    return false;
}

void AtomicFile::Discard() {
    m_fd.Reset();  // an unnamed file goes with it
    m_unnamed = false;
    m_written = false;
    if (!m_tempName.empty() && m_folder)
        unlinkat(m_folder->Get(), m_tempName.c_str(), 0);
    m_tempName.clear();
    m_tempPath.clear();
    m_folder.reset();
}

Status WriteFileAtomic(const std::string& path, std::string_view content, FileMode mode) {
    AtomicFile file;
    if (file.Open(path, mode) && file.Write(content) && file.Commit())
        return {};
    return file.GetError();
}

Status WriteFileAtomicIn(std::shared_ptr<const UniqueFd> folder, const std::string& path, std::string_view content,
                         FileMode mode) {
    AtomicFile file;
    if (file.OpenIn(std::move(folder), path, mode) && file.Write(content) &&
        file.Commit(nullptr, nullptr, AtomicFile::NameCheck::inFolder))
        return {};
    return file.GetError();
}

Status ReplaceFileWith(const std::string& path, const std::string& from) {
    {
        const UniqueFd fd(open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return Error::FromErrno("opening", from);
        if (fsync(fd.Get()) != 0)
            return Error::FromErrno("writing", from);
        if (fchmod(fd.Get(), ModeOfReplacement(AT_FDCWD, path)) != 0)
            return Error::FromErrno("creating", from);
    }
    if (rename(from.c_str(), path.c_str()) != 0)
        return Error::FromErrno("renaming", path);
    SyncFolder(path.find('/') == std::string::npos ? "." : FolderOf(path));
    return {};
}

Status CopyFileAtomic(const std::string& from, const std::string& to) {
    FileReader reader;
    if (!reader.Open(from))
        return reader.GetError();
    AtomicFile out;
    if (!out.Open(to))
        return out.GetError();
    std::vector<char> block(256 * 1024);
    for (;;) {
        const long n = reader.Read(block.data(), block.size());
        if (n < 0)
            return reader.GetError();  // the temporary file goes with `out`
        if (n == 0)
            break;
        if (!out.Write(std::string_view(block.data(), static_cast<size_t>(n))))
            return out.GetError();
    }
    if (!out.Commit())
        return out.GetError();
    return {};
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    static thread_local std::mt19937 random{std::random_device{}()};
    // built in one go: GCC 12 warns falsely (-Wrestrict) about assigning "." to a copied string
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/')
        base += '/';
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(random() & 0xFFFFF));
        const std::string path = base + prefix + digits + suffix;
        if (UniqueFd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)))
            return path;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace platform
