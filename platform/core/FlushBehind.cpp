/*
 * Runs fdatasync on one helper thread: two flags under a mutex tell it of requests and of the end,
 * and Finish joins it before handing back the first failure.
 */
#include "platform/core/FlushBehind.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

FlushBehind::FlushBehind(const UniqueFd& fd, std::string path)
    : m_fd(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0)), m_path(std::move(path)) {}

FlushBehind::~FlushBehind() { (void)Finish(); }

void FlushBehind::Request() {
    {
        std::lock_guard lock(m_mutex);
        if (m_ending || !m_fd)
            return;
        m_wanted = true;
        if (!m_helper.joinable()) {
            try {
                m_helper = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                // no thread to be had: the last flush does it all
                m_wanted = false;
                m_ending = true;
                return;
            }
        }
    }
    m_wake.notify_one();
}

Status FlushBehind::Finish() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    // Joined without the mutex held, since Work must take it again to leave.
    if (m_helper.joinable())
        m_helper.join();
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void FlushBehind::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_wanted || m_ending; });
        // A request still pending at the end is flushed before the thread leaves.
        if (!m_wanted)
            return;
        // Cleared before the flush, so three requests during it set it again and make one more
        // flush.
        m_wanted = false;
        lock.unlock();
        const bool flushed = fdatasync(m_fd.Get()) == 0;
        // Saved before locking, which may change errno.
        const int error = errno;
        lock.lock();
        if (!flushed && m_failure.Ok())
            m_failure = Error("writing", m_path, error);
    }
}

}  // namespace platform
