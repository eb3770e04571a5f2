#pragma once
// A file's data flushed behind its writer: while the writer goes on, a helper thread asks the
// system to put on the disk what was written so far (fdatasync), so that the flush that ends the
// file (FlushDescriptor) finds little left to wait for. Where the disk sits behind a cache that
// only a flush empties (a virtual machine's disk, a drive's own cache), the end of a large file
// otherwise waits for all of it at once.
//
// A flush behind promises nothing by itself: the writer still flushes the file when it is done,
// and Finish tells whether any flush behind failed. That must be asked: a write-back failure is
// reported once to the open file, so a flush behind that met it leaves nothing for the last one
// to report.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class FlushBehind {
public:
    // For the file open on `fd` (its own descriptor of it is taken; `path` names it in errors).
    FlushBehind(const UniqueFd& fd, std::string path);
    // Waits for a flush under way.
    ~FlushBehind();
    FlushBehind(const FlushBehind&) = delete;
    FlushBehind& operator=(const FlushBehind&) = delete;

    // Asks for what was written so far to be flushed, and returns at once. Asked while a flush is
    // under way: one more follows it. Without a thread to be had, nothing is flushed behind.
    void Request();
    // Waits for the flushes asked for (none is begun for a later request); the first failure of any
    // flush behind, else success.
    Status Finish();

private:
    void Work();

    UniqueFd m_fd;
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_ending = false;
    Status m_failure;
    std::thread m_helper;  // started at the first request
};

}  // namespace platform
