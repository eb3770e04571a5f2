#pragma once
// The lock that orders the threads and processes reading and writing one file in place (the
// logs, the error counter; the file itself is a platform::File). The lock's name is the file's
// full path, so every process of the user that opens the same path (the log viewer included)
// takes the same lock.

#include <cstdint>
#include <string>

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