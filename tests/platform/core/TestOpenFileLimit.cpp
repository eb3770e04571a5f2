// The descriptors the process may hold: raised on request up to the hard limit, never lowered.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "platform/core/OpenFileLimit.h"
#include "tests/support/OpenFileLimitGuard.h"

namespace {

using testsupport::OpenFileLimitGuard;

TEST(OpenFileLimit, RaisedAsFarAsAskedAndTheHardLimitAllow) {
    OpenFileLimitGuard soft(256);
    ASSERT_TRUE(soft.Ok());
    if (soft.Hard() != RLIM_INFINITY && soft.Hard() < 3000)
        GTEST_SKIP() << "the hard limit is " << soft.Hard();
    EXPECT_EQ(platform::OpenFileLimit(200), 256u) << "a lower ask leaves it";
    EXPECT_EQ(OpenFileLimitGuard::Soft(), 256u);
    EXPECT_EQ(platform::OpenFileLimit(3000), 3000u);
    EXPECT_EQ(OpenFileLimitGuard::Soft(), 3000u);
    EXPECT_EQ(platform::OpenFileLimit(1000), 3000u) << "never lowered";
    EXPECT_EQ(OpenFileLimitGuard::Soft(), 3000u);
}

TEST(OpenFileLimit, NoHigherThanTheHardLimit) {
    OpenFileLimitGuard soft(64);
    ASSERT_TRUE(soft.Ok());
    if (soft.Hard() == RLIM_INFINITY)
        GTEST_SKIP() << "no hard limit";
    EXPECT_EQ(platform::OpenFileLimit(static_cast<size_t>(soft.Hard()) + 1000), static_cast<size_t>(soft.Hard()));
    EXPECT_EQ(OpenFileLimitGuard::Soft(), soft.Hard());
}

}  // namespace
