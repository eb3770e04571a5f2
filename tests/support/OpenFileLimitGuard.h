#pragma once
// Sets the soft limit of open descriptors (RLIMIT_NOFILE) for one test and puts the previous
// limits back afterwards.

#include <sys/resource.h>

namespace testsupport {

class OpenFileLimitGuard {
public:
    // Keeps the hard limit; Ok() tells whether the soft one was set.
    explicit OpenFileLimitGuard(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_ok = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFileLimitGuard() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    OpenFileLimitGuard(const OpenFileLimitGuard&) = delete;
    OpenFileLimitGuard& operator=(const OpenFileLimitGuard&) = delete;

    bool Ok() const { return m_ok; }
    rlim_t Hard() const { return m_saved.rlim_max; }
    static rlim_t Soft() {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        return limit.rlim_cur;
    }

private:
    struct rlimit m_saved {};
    bool m_ok = false;
};

}  // namespace testsupport
