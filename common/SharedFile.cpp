/*
 * Takes the two locks in turn under a single time budget and releases them in reverse order. Lock
 * returns Signalled only with both held, and only then may Unlock be called.
 */
#include "common/SharedFile.h"

#include <chrono>

#include "platform/core/FileSystem.h"

// Every process must name the lock the same way, whatever its working folder.
SharedFileLock::SharedFileLock(const std::string& path) : m_processes(platform::AbsolutePath(path)) {}

platform::WaitResult SharedFileLock::Lock(uint32_t timeoutMs) {
    const platform::Deadline deadline(timeoutMs);
    if (m_threads.Lock(timeoutMs) != platform::WaitResult::Signalled)
        return platform::WaitResult::TimedOut;
    uint32_t remaining = platform::kInfinite;
    if (!deadline.IsInfinite()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline.When() - std::chrono::steady_clock::now());
        // With a limit of 500 ms and 200 ms spent on the mutex, 300 remain; an overdrawn budget
        // becomes 0 instead of wrapping to a huge unsigned wait.
        remaining = left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
    }
    if (m_processes.Lock(remaining) != platform::WaitResult::Signalled) {
        // Otherwise a failed call would keep this process's other threads out.
        m_threads.Unlock();
        return platform::WaitResult::TimedOut;
    }
    return platform::WaitResult::Signalled;
}

void SharedFileLock::Unlock() {
    m_processes.Unlock();
    m_threads.Unlock();
}
