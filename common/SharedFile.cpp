#include "common/SharedFile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every process must name the lock the same way, whatever its working folder.
std::string FullPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

}  // namespace

SharedFileLock::SharedFileLock(const std::string& path) : m_processes(FullPath(path)) {}

platform::WaitResult SharedFileLock::Lock(uint32_t timeoutMs) {
    const platform::Deadline deadline(timeoutMs);
    if (m_threads.Lock(timeoutMs) != platform::WaitResult::Signalled)
        return platform::WaitResult::TimedOut;
    uint32_t remaining = platform::kInfinite;
    if (!deadline.IsInfinite()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline.When() - std::chrono::steady_clock::now());
        remaining = left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
    }
    if (m_processes.Lock(remaining) != platform::WaitResult::Signalled) {
        m_threads.Unlock();
        return platform::WaitResult::TimedOut;
    }
    return platform::WaitResult::Signalled;
}

void SharedFileLock::Unlock() {
    m_processes.Unlock();
    m_threads.Unlock();
}

bool SharedFile::OpenWith(const std::string& path, int flags) {
    Close();
    do {
        m_fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
    return m_fd >= 0;
}

bool SharedFile::OpenReadWrite(const std::string& path) {
    return OpenWith(path, O_RDWR | O_CREAT);
}

bool SharedFile::OpenReadOnly(const std::string& path) {
    return OpenWith(path, O_RDONLY);
}

bool SharedFile::ReopenIfReplaced(const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (m_fd >= 0 && fstat(m_fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino)
        return true;
    return OpenReadWrite(path);
}

void SharedFile::Close() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

int64_t SharedFile::Length() const {
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

bool SharedFile::WriteAt(int64_t offset, std::string_view data) {
    if (m_fd < 0)
        return false;
    while (!data.empty()) {
        const ssize_t n = pwrite(m_fd, data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

ssize_t SharedFile::ReadAt(int64_t offset, char* buffer, size_t size) const {
    if (m_fd < 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(m_fd, buffer + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool SharedFile::SetLength(int64_t length) {
    if (m_fd < 0)
        return false;
    int rc;
    do {
        rc = ftruncate(m_fd, length);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool SharedFile::Sync() {
    return m_fd >= 0 && fsync(m_fd) == 0;
}
