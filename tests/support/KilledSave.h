#pragma once
// A save killed with SIGKILL after its data was written and before it was renamed over the target:
// what a power cut or an out-of-memory kill leaves behind, made by a real save in a child process.

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/FileUtil.h"

namespace testsupport {

// Runs `save` in a child process whose atomic saves kill it just before their rename. True when
// the child died that way (the save reached its rename).
inline bool KillSaveBeforeRename(const std::function<void()>& save) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        platform::AtomicFile::WrittenHook = [](const std::string&) { raise(SIGKILL); };
        save();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The same for a plain WriteFileAtomic of `content` to `path`.
inline bool KillWriteBeforeRename(const std::string& path, const std::string& content = "new") {
    return KillSaveBeforeRename([&] { (void)platform::WriteFileAtomic(path, content); });
}

}  // namespace testsupport
