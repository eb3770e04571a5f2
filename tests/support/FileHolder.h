#pragma once
// Another process that keeps a file open, with a write lock over all of it or without one, until the
// holder is released or destroyed. Tests of "the file is in use" need a real second process: locks
// of the test's own process do not stand in for another program's.

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class FileHolder {
public:
    FileHolder(const std::string& path, bool writeLock) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0)
            return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || (writeLock && fcntl(fd, F_SETLK, &lock) != 0))
                _exit(1);
            char c = 'r';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        if (m_child < 0) {
            close(ready[0]);
            close(release[1]);
            return;
        }
        m_release = release[1];
        char c = 0;
        m_ready = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~FileHolder() { Release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // True once the other process holds the file (and its lock, when one was asked for).
    bool Ready() const { return m_ready; }

    // Lets the other process close the file and end, and waits for it.
    void Release() {
        if (m_child <= 0)
            return;
        close(m_release);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_ready = false;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_ready = false;
};

}  // namespace testsupport
