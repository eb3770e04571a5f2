#pragma once
// An archive on a share that stops answering: the archive layer's read of it blocks in a real read
// until the test answers. For the jobs and workers that must outlive what started them.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"

namespace ziptest {

// Once armed, the archive layer's next read of the archive (or the one after `passFirst` more have
// gone through) blocks in a real read (of a pipe nobody writes to) until Answer(); from then on
// every read goes through.
class SilentArchive {
public:
    explicit SilentArchive(const std::string& path) : m_state(std::make_shared<State>()) {
        EXPECT_EQ(pipe2(m_state->pipe, O_CLOEXEC), 0);
        platform::ArchiveSetArchiveReadHook([state = m_state, path](const std::string& read) {
            if (read != path || !state->armed.load() || state->passFirst.fetch_sub(1) > 0 ||
                !state->armed.exchange(false))
                return;
            state->waiting = true;
            char byte = 0;
            while (::read(state->pipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
        });
    }
    // A read still waiting (the test failed before it answered) is left waiting, its pipe open.
    ~SilentArchive() {
        platform::ArchiveSetArchiveReadHook(nullptr);
        if (m_state->pipe[1] < 0) ::close(m_state->pipe[0]);
    }
    SilentArchive(const SilentArchive&) = delete;
    SilentArchive& operator=(const SilentArchive&) = delete;

    void Arm(int passFirst = 0) {
        m_state->passFirst = passFirst;
        m_state->armed = true;
    }
    bool Waiting() const { return m_state->waiting; }
    void Answer() {
        if (m_state->pipe[1] >= 0) ::close(m_state->pipe[1]);
        m_state->pipe[1] = -1;
    }

private:
    struct State {
        int pipe[2] = {-1, -1};
        std::atomic<bool> armed{false};
        std::atomic<int> passFirst{0};
        std::atomic<bool> waiting{false};
    };
    std::shared_ptr<State> m_state;
};

}  // namespace ziptest
