/*
 * Runs a program to its end with its output collected in temporary files, which are read once it
 * has exited. With files instead of pipes, a child that prints a lot cannot block on a full pipe
 * while this process waits for it. HasProgram looks through PATH without running anything.
 */
#include "tests/support/RunProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// A file that collects one output stream; removed when it goes.
class Capture {
public:
    Capture() {
        char name[] = "/tmp/qbtest-run-XXXXXX";
        m_fd = mkstemp(name);
        if (m_fd >= 0)
            m_name = name;
    }
    ~Capture() {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_name.empty())
            unlink(m_name.c_str());
    }
    int Fd() const { return m_fd; }
    // Opens the file anew by name, so reading starts at the beginning: the offset of m_fd is
    // shared with the child and has moved with its writes.
    std::string Read() const {
        std::string text;
        if (FILE* file = std::fopen(m_name.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }

private:
    int m_fd = -1;
    std::string m_name;
};

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output, std::string* errors, const std::string& cwd) {
    if (argv.empty())
        return -1;
    Capture out;
    Capture err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out.Fd() >= 0)
        posix_spawn_file_actions_adddup2(&actions, out.Fd(), 1);
    // The same string given for both streams sends both to one descriptor, which keeps their
    // output in the order it was written.
    const bool together = output && output == errors;
    const int errorFd = together ? out.Fd() : err.Fd();
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Peers mangle non-ASCII names in the C locale.
    std::vector<char*> env;
    // An inherited LC_ALL is left out, so that the one added below is the only one in the list.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.push_back(*e);
    }
    char utf8[] = "LC_ALL=C.UTF-8";
    env.push_back(utf8);
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    // Waited for before the captures are read, or the output could be incomplete.
    if (started == 0)
        waitpid(pid, &status, 0);
    if (output)
        *output = out.Read();
    if (errors && !together)
        *errors = err.Read();
    if (started != 0)
        return -1;
    // A program that exits with 3 gives 3; one ended by a signal gives -1, as does one that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" (13 characters) the first entry ends at 8 and the next starts at 9;
    // that one ends at 13, and start becomes 14, which ends the loop.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace testsupport
