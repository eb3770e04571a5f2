#pragma once
// Another process of the test's user (the super user, as the owner of a folder above another
// user's) that does one thing at the moment a process run as that user asks for it (RunAsUser),
// which waits until it is done: a move of a folder between two steps of her work.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

class ActWhenAsked {
public:
    // Forks the process that acts; fork it before the test starts threads of its own.
    explicit ActWhenAsked(const std::function<void()>& act) {
        int ask[2];
        int done[2];
        if (pipe(ask) != 0)
            return;
        if (pipe(done) != 0) {
            close(ask[0]);
            close(ask[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(ask[1]);
            close(done[0]);
            char c = 0;
            if (read(ask[0], &c, 1) != 1)
                _exit(1);
            act();
            (void)!write(done[1], &c, 1);
            _exit(0);
        }
        close(ask[0]);
        close(done[1]);
        m_ask = ask[1];
        m_done = done[0];
    }
    ~ActWhenAsked() { Acted(); }
    ActWhenAsked(const ActWhenAsked&) = delete;
    ActWhenAsked& operator=(const ActWhenAsked&) = delete;

    // From the process that asks: the act done, once; false when it was not.
    bool Ask() const {
        char c = 'a';
        return m_child > 0 && write(m_ask, &c, 1) == 1 && read(m_done, &c, 1) == 1;
    }
    // Whether it acted: ends the acting process (unasked, it does nothing) and waits for it.
    bool Acted() {
        if (m_child > 0) {
            close(m_ask);
            close(m_done);
            int status = 0;
            m_acted = waitpid(m_child, &status, 0) == m_child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            m_child = -1;
        }
        return m_acted;
    }

private:
    pid_t m_child = -1;
    int m_ask = -1;
    int m_done = -1;
    bool m_acted = false;
};

}  // namespace testsupport
