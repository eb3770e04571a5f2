#pragma once
// A file that several threads and processes read and write in place (the logs, the error
// counter), and the lock that orders them. The lock's name is the file's full path, so every
// process of the user that opens the same path (the log viewer included) takes the same lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/core/NamedLock.h"
#include "platform/core/Sync.h"

// flock() only excludes other open descriptions, so two threads sharing one NamedLock would not
// exclude each other: a process mutex is taken first, then the named lock, within one time-out.
class SharedFileLock {
public:
    // The lock of the file at path (made absolute for the name).
    explicit SharedFileLock(const std::string& path);
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

    platform::WaitResult Lock(uint32_t timeoutMs);
    void Unlock();

private:
    platform::Mutex m_threads;
    platform::NamedLock m_processes;
};

// An open descriptor with the few in-place operations the shared files need. Every operation
// retries interrupted calls and reports failure as false.
class SharedFile {
public:
    SharedFile() = default;
    ~SharedFile() { Close(); }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Read and write, created (0666 less the umask) when missing, never truncated.
    bool OpenReadWrite(const std::string& path);
    bool OpenReadOnly(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Files are replaced by rename (a log's size cut): a descriptor of the old file would write into
    // nothing. Reopens read and write when the path now names another file; false when it cannot.
    bool ReopenIfReplaced(const std::string& path);

    // -1 when the length cannot be read.
    int64_t Length() const;
    bool WriteAt(int64_t offset, std::string_view data);
    // Bytes read (fewer at the end of the file), -1 on failure.
    ssize_t ReadAt(int64_t offset, char* buffer, size_t size) const;
    bool SetLength(int64_t length);
    bool Sync();

private:
    bool OpenWith(const std::string& path, int flags);

    int m_fd = -1;
};
