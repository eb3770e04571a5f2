#include "platform/core/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>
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

}  // namespace platform
