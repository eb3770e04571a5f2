#pragma once
// Part of a test run as another user: in a child process that takes that user's ids (and no
// supplementary groups) before it runs the work. Fork before the test starts threads of its own.

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// An ordinary user who owns nothing: nobody.
inline constexpr uid_t kNobody = 65534;

// The child's exit status: what `work` returned (99 at most, 101 for a value below 0), 100 when the
// child could not become the user; -1 when there was no child or it did not end by itself.
inline int RunAsUser(uid_t uid, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(100);
        const int value = work();
        _exit(value < 0 ? 101 : value > 99 ? 99 : value);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
