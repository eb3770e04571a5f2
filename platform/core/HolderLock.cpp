#include "platform/core/HolderLock.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Host.h"
#include "platform/core/Processes.h"
#include "platform/core/ErrorReasons.h"

namespace platform {

namespace {

// The whole file, exclusively.
struct flock WholeFileLock(short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;  // an open file description lock wants 0 here
    return lock;
}

// "<host> <pid>\n" as the holder wrote it; a line cut or not written yet gives what it can.
LockHolder ReadHolder(const UniqueFd& fd) {
    char buffer[512];
    const ssize_t got = pread(fd.Get(), buffer, sizeof buffer - 1, 0);
    LockHolder holder;
    if (got <= 0)
        return holder;
    std::string_view line(buffer, static_cast<size_t>(got));
    line = line.substr(0, line.find('\n'));
    const size_t space = line.rfind(' ');
    if (space == std::string_view::npos)
        return holder;
    holder.host = std::string(line.substr(0, space));
    const std::string_view number = line.substr(space + 1);
    std::from_chars(number.data(), number.data() + number.size(), holder.pid);
    return holder;
}

// Only a plain file of this user holds the lock: another user's file (or a hard link to one) would
// take this user's line, and she could hold the lock herself.
Status PlainFileOfThisUser(const UniqueFd& fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Error("opening the lock file", path, ErrorReason::NotPlainFile);
    if (st.st_uid != ::geteuid())
        return Error("opening the lock file", path, EPERM, ErrorReason::BelongsToAnotherUser);
    return {};
}

}  // namespace

HolderLock::HolderLock(std::string path) : m_path(std::move(path)) {}

HolderLock::HolderLock(const UniqueFd& folder, std::string name, std::string path)
    : m_path(std::move(path)), m_folder(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)), m_name(std::move(name)) {}

HolderLock::~HolderLock() { Release(); }

HolderLock::Outcome HolderLock::Take() {
    if (m_taken)
        return Outcome::Taken;
    m_error = {};
    m_holder = {};
    if (!m_fd) {
        if (!m_name.empty() && !m_folder) {
            m_error = Error("opening the lock file", m_path, EBADF);
            return Outcome::Failed;
        }
        // Not blocking: a pipe put at the name would hold the open forever.
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        m_fd.Reset(m_folder ? ::openat(m_folder.Get(), m_name.c_str(), flags, 0600) : ::open(m_path.c_str(), flags, 0600));
        if (!m_fd) {
            m_error = Error::FromErrno("opening the lock file", m_path);
            return Outcome::Failed;
        }
        if (const Status own = PlainFileOfThisUser(m_fd, m_path); !own) {
            m_error = own.GetError();
            m_fd.Reset();
            return Outcome::Failed;
        }
    }
    struct flock lock = WholeFileLock(F_WRLCK);
    if (fcntl(m_fd.Get(), F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            m_holder = ReadHolder(m_fd);
            return Outcome::Held;
        }
        m_error = Error::FromErrno("locking", m_path);
        return Outcome::Failed;
    }
    m_taken = true;
    const Result<std::string> host = HostName();
    const std::string line = (host ? *host : std::string("?")) + " " + std::to_string(CurrentProcessId()) + "\n";
    // Who holds it is only told to others: a line that cannot be written leaves the lock held.
    if (ftruncate(m_fd.Get(), 0) == 0)
        (void)!pwrite(m_fd.Get(), line.data(), line.size(), 0);
    return Outcome::Taken;
}

void HolderLock::Release() {
    if (!m_taken)
        return;
    struct flock lock = WholeFileLock(F_UNLCK);
    fcntl(m_fd.Get(), F_OFD_SETLK, &lock);
    m_taken = false;
}

Result<std::optional<LockHolder>> HolderLock::HolderOf(const std::string& path) {
    // Not blocking, as Take: a pipe at the name would hold a look at it forever.
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT)
            return std::optional<LockHolder>();
        return Error::FromErrno("opening the lock file", path);
    }
    if (const Status own = PlainFileOfThisUser(fd, path); !own)
        return own.GetError();
    struct flock lock = WholeFileLock(F_WRLCK);
    if (fcntl(fd.Get(), F_OFD_GETLK, &lock) != 0)
        return Error::FromErrno("testing the lock of", path);
    if (lock.l_type == F_UNLCK)
        return std::optional<LockHolder>();
    return std::optional<LockHolder>(ReadHolder(fd));
}

}  // namespace platform
