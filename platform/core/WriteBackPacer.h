#pragma once
// Writing back, while a bulk of files is still being written, what the files written so far left
// in the page cache: a helper thread flushes the file systems of the given folders (syncfs) at
// every interval, so that the flush at the end (FlushFileSystemOf), which the writer needs before
// it may say its files are safe, waits for little rather than for everything at once; the disk
// works while the writer goes on. It promises nothing by itself: a failure is left to that last
// flush, which reports it.
//
// Made on the writer's thread: while that thread is paused or asked to cancel, no round is made.
// A folder that cannot be opened yet (one the writer makes later) is looked for again each round;
// folders on one file system are flushed once a round. Ending this object ends the helper once the
// round in hand is done.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Thread.h"

namespace platform {

class WriteBackPacer {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{500};

    explicit WriteBackPacer(std::vector<std::string> folders, std::chrono::milliseconds interval = kDefaultInterval);
    ~WriteBackPacer();
    WriteBackPacer(const WriteBackPacer&) = delete;
    WriteBackPacer& operator=(const WriteBackPacer&) = delete;

    // For the tests: the rounds begun, and the file systems flushed in the last one done.
    uint64_t Rounds() const { return m_rounds.load(); }
    size_t FileSystemsFlushed() const { return m_flushed.load(); }

private:
    void Work();

    const ThreadHandle m_owner;
    const std::vector<std::string> m_folders;
    const std::chrono::milliseconds m_interval;
    std::atomic<uint64_t> m_rounds{0};
    std::atomic<size_t> m_flushed{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;  // guarded by m_mutex
    std::thread m_helper;
};

}  // namespace platform
