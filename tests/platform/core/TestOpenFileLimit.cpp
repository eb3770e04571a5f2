// The descriptors the process may hold: raised on request up to the hard limit, never lowered.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/core/OpenFileLimit.h"

namespace {

// The soft limit set for a test and put back after it.
class SoftLimit {
public:
    explicit SoftLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        ok = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~SoftLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    rlim_t Hard() const { return m_saved.rlim_max; }
    static rlim_t Now() {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        return limit.rlim_cur;
    }
    bool ok = false;

private:
    struct rlimit m_saved {};
};

TEST(OpenFileLimit, RaisedAsFarAsAskedAndTheHardLimitAllow) {
    SoftLimit soft(256);
    ASSERT_TRUE(soft.ok);
    if (soft.Hard() != RLIM_INFINITY && soft.Hard() < 3000)
        GTEST_SKIP() << "the hard limit is " << soft.Hard();
    EXPECT_EQ(platform::OpenFileLimit(200), 256u) << "a lower ask leaves it";
    EXPECT_EQ(SoftLimit::Now(), 256u);
    EXPECT_EQ(platform::OpenFileLimit(3000), 3000u);
    EXPECT_EQ(SoftLimit::Now(), 3000u);
    EXPECT_EQ(platform::OpenFileLimit(1000), 3000u) << "never lowered";
    EXPECT_EQ(SoftLimit::Now(), 3000u);
}

TEST(OpenFileLimit, NoHigherThanTheHardLimit) {
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max == RLIM_INFINITY)
        GTEST_SKIP() << "no hard limit";
    SoftLimit soft(64);
    ASSERT_TRUE(soft.ok);
    EXPECT_EQ(platform::OpenFileLimit(static_cast<size_t>(limit.rlim_max) + 1000), static_cast<size_t>(limit.rlim_max));
    EXPECT_EQ(SoftLimit::Now(), limit.rlim_max);
}

}  // namespace
