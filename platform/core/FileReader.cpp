/*
 * Opens a regular file, by path or inside an open folder, and hands out its bytes under a size
 * limit. Both ways of opening end in Opened, which clears what an earlier file left behind before
 * it checks the new one. Read and ReadAt need that success, test the limit again on what they got,
 * and leave the reason for a failure in m_error.
 */
#include "platform/core/FileReader.h"
#include "platform/core/ErrorReasons.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform {

// O_NONBLOCK lets the open of a FIFO return at once, so that Opened can refuse it by its type.
bool FileReader::Open(const std::string& path, uint64_t sizeLimit) {
    return Opened(UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)), path, sizeLimit);
}

bool FileReader::OpenIn(const UniqueFd& folder, const std::string& name, const std::string& path, uint64_t sizeLimit) {
    return Opened(UniqueFd(::openat(folder.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)), path,
                  sizeLimit);
}

// The file just opened on `fd` (invalid: the open's errno tells why not), checked and kept.
bool FileReader::Opened(UniqueFd fd, const std::string& path, uint64_t sizeLimit) {
    // Kept first, because closing the earlier file may change errno.
    const int openError = errno;
    Close();
    m_path = path;
    m_error = {};
    m_sizeLimit = sizeLimit;
    m_openedSize = 0;
    m_position = 0;
    m_fd = std::move(fd);
    if (!m_fd) {
        errno = openError;
        m_error = Error::FromErrno("reading", path);
        return false;
    }
    struct stat info {};
    // Asked of the descriptor, so the answer holds for the very file that will be read.
    const bool queried = ::fstat(m_fd.Get(), &info) == 0;
    if (!queried || !S_ISREG(info.st_mode)) {
        m_error = queried ? Error("reading", path, ErrorReason::NotRegularFile) : Error::FromErrno("reading", path);
        Close();
        return false;
    }
    m_openedSize = static_cast<uint64_t>(info.st_size);
    // With a limit of 100, a file of 100 bytes passes and one of 101 is refused.
    if (m_openedSize > m_sizeLimit) {
        m_error = TooLarge();
        Close();
        return false;
    }
    return true;
}

Error FileReader::TooLarge() const {
    return Error("reading", m_path, ErrorReason::LargerThan, std::to_string(m_sizeLimit) + " bytes");
}

long FileReader::Fail(Error error) {
    m_error = std::move(error);
    return -1;
}

long FileReader::Read(void* buffer, size_t size) {
    if (!m_fd)
        return Fail(Error("reading", m_path, ErrorReason::NotOpen));
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), buffer, size);
        if (n >= 0) {
            // The position stays past the limit after a failure, so later calls fail too.
            m_position += static_cast<uint64_t>(n);
            return m_position > m_sizeLimit ? Fail(TooLarge()) : static_cast<long>(n);
        }
        if (errno != EINTR)
            return Fail(Error::FromErrno("reading", m_path));
    }
}

long FileReader::ReadAt(uint64_t offset, void* buffer, size_t size) {
    if (!m_fd)
        return Fail(Error("reading", m_path, ErrorReason::NotOpen));
    for (;;) {
        const ssize_t n = ::pread(m_fd.Get(), buffer, size, static_cast<off_t>(offset));
        // No state moves here: with a limit of 100, 20 bytes got at offset 90 end at 110 and fail.
        if (n >= 0)
            return offset + static_cast<uint64_t>(n) > m_sizeLimit ? Fail(TooLarge()) : static_cast<long>(n);
        if (errno != EINTR)
            return Fail(Error::FromErrno("reading", m_path));
    }
}

}  // namespace platform
