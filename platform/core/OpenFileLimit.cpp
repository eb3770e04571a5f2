#include "platform/core/OpenFileLimit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {

size_t OpenFileLimit(size_t wanted) {
    // One caller at a time, so that a limit raised is never lowered by one that read it before.
    static std::mutex raising;
    std::lock_guard lock(raising);
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t asked = static_cast<rlim_t>(wanted);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < asked) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? asked : std::min(asked, limit.rlim_max);
        if (raised.rlim_cur > limit.rlim_cur && setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<size_t>(limit.rlim_cur);
}

size_t FreeDescriptors() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return SIZE_MAX;
    size_t open = 0;
    while (const dirent* entry = readdir(fds)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    closedir(fds);
    // the listing's own descriptor was counted: it is free again
    open = open > 0 ? open - 1 : 0;
    const size_t soft = static_cast<size_t>(limit.rlim_cur);
    return soft > open ? soft - open : 0;
}

bool IsWantOfDescriptors(int code) {
    return code == EMFILE || code == ENFILE;
}

}  // namespace platform
