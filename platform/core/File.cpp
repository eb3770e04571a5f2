/*
 * Keeps one descriptor together with the way it was opened: folder, name, path, access, mode and
 * target rule. Both ways of opening go through OpenAt, which stores these before it tries, so that
 * ReopenIfReplaced can repeat the open once the name holds another file. Reads and writes carry
 * their own offsets and leave the descriptor's position alone. Without an open file they fail with
 * EBADF, and the reason of a failure stays in m_error until a later failure or open replaces it.
 */
#include "platform/core/File.h"
#include "platform/core/ErrorReasons.h"
#include "platform/core/FileIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool File::Fail(const char* action) const {
    // Takes the reason from errno, so nothing that may change errno can run between the failed
    // call and this.
    m_error = Error::FromErrno(action, m_path);
    return false;
}

bool File::Open(const std::string& path, Access access, Create create, FileMode createMode, Target target) {
    return OpenAt(nullptr, path, path, access, create, createMode, target);
}

bool File::OpenIn(std::shared_ptr<const UniqueFd> folder, const std::string& name, const std::string& path, Access access,
                  Create create, FileMode createMode, Target target) {
    // OpenAt takes a null folder to mean opening by path, so a missing folder has to be refused
    // here.
    if (!folder || !folder->IsOpen()) {
        Close();
        m_error = Error("opening", path, EBADF);
        return false;
    }
    return OpenAt(std::move(folder), name, path, access, create, createMode, target);
}

bool File::OpenAt(std::shared_ptr<const UniqueFd> folder, const std::string& name, const std::string& path,
                  Access access, Create create, FileMode createMode, Target target) {
    Close();
    m_folder = std::move(folder);
    // ReopenIfReplaced passes these very members, so name and path may be assigned to themselves;
    // Close resets only the descriptor and leaves them whole.
    m_name = name;
    m_path = path;
    m_access = access;
    m_createMode = createMode;
    m_target = target;
    m_error = {};
    int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create == Create::IfMissing)
        flags |= O_CREAT;
    const bool regularOnly = target != Target::Any;
    if (regularOnly)
        flags |= O_NOFOLLOW | O_NONBLOCK;
    int fd;
    do {
        fd = ::openat(m_folder ? m_folder->Get() : AT_FDCWD, m_folder ? name.c_str() : path.c_str(), flags, createMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Fail("opening");
    m_fd.Reset(fd);
    struct stat st {};
    // Asked of the descriptor, not the name: the file judged is the one opened, whatever the name
    // holds by now.
    if (regularOnly && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        m_error = Error("opening", path, ErrorReason::NotRegularFile);
        Close();
        return false;
    }
    if (target == Target::OwnRegularFile && st.st_uid != ::geteuid()) {
        m_error = Error("opening", path, EPERM, ErrorReason::BelongsToAnotherUser);
        Close();
        return false;
    }
    return true;
}

bool File::ReopenIfReplaced() {
    // A closed file counts as not at its name, so it is opened again below.
    if (StillAtItsName())
        return true;
    return OpenAt(m_folder, m_name, m_path, m_access, Create::IfMissing, m_createMode, m_target);
}

bool File::NamesThisFile(const std::string& path) const {
    struct stat named {};
    const FileIdentity open = IsOpen() ? IdentityOrNone(m_fd) : FileIdentity{};
    return open.IsKnown() && ::stat(path.c_str(), &named) == 0 && IdentityOf(named) == open;
}

bool File::StillAtItsName() const {
    if (!m_folder)
        return NamesThisFile(m_path);
    struct stat named {};
    const FileIdentity open = IsOpen() ? IdentityOrNone(m_fd) : FileIdentity{};
    // A link put at the name has an inode of its own, so it counts as a replacement even when it
    // leads to the open file.
    return open.IsKnown() && ::fstatat(m_folder->Get(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           IdentityOf(named) == open;
}

int64_t File::Length() const {
    struct stat st {};
    if (!IsOpen()) {
        m_error = Error("reading the length of", m_path, EBADF);
        return -1;
    }
    if (::fstat(m_fd.Get(), &st) != 0) {
        Fail("reading the length of");
        return -1;
    }
    return st.st_size;
}

bool File::WriteAt(int64_t offset, std::string_view data) {
    if (!IsOpen()) {
        m_error = Error("writing", m_path, EBADF);
        return false;
    }
    while (!data.empty()) {
        const ssize_t n = ::pwrite(m_fd.Get(), data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail("writing");
        }
        // A write may take only part: of 10 bytes for offset 100, 4 taken leave 6 for offset 104.
        // After a failure, the parts already written stay in the file.
        data.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

int64_t File::ReadAt(int64_t offset, char* buffer, size_t size) const {
    if (!IsOpen()) {
        m_error = Error("reading", m_path, EBADF);
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd.Get(), buffer + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("reading");
            return -1;
        }
        // Only the end of the file stops the loop early; a short read just asks for the rest.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool File::ReadAll(std::string& content) const {
    content.clear();
    char buffer[65536];
    // Reads until nothing comes back instead of trusting a length taken before, as the file may
    // grow meanwhile: 70000 bytes come as 65536, 4464, then 0.
    for (int64_t offset = 0;;) {
        const int64_t n = ReadAt(offset, buffer, sizeof buffer);
        if (n < 0) {
            content.clear();
            return false;
        }
        if (n == 0)
            return true;
        content.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

bool File::SetLength(int64_t length) {
    if (!IsOpen()) {
        m_error = Error("changing the length of", m_path, EBADF);
        return false;
    }
    int rc;
    do {
        // A greater length adds zero bytes at the end, a smaller one drops the tail.
        rc = ::ftruncate(m_fd.Get(), length);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || Fail("changing the length of");
}

bool File::Sync() {
    if (!IsOpen()) {
        m_error = Error("writing", m_path, EBADF);
        return false;
    }
    return ::fsync(m_fd.Get()) == 0 || Fail("writing");
}

}  // namespace platform
