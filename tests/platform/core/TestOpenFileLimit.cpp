// The descriptors the process may hold: raised on request up to the hard limit, never lowered.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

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

// What is left under the soft limit as it stands: each descriptor opened takes one, and the limit
// itself is never raised by asking.
TEST(OpenFileLimit, FreeDescriptorsAreTheSoftLimitLessThoseOpen) {
    OpenFileLimitGuard soft(200);
    ASSERT_TRUE(soft.Ok());
    const size_t before = platform::FreeDescriptors();
    ASSERT_GT(before, 10u);
    ASSERT_LT(before, 200u);
    std::vector<int> opened;
    for (int i = 0; i < 10; ++i)
        opened.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(platform::FreeDescriptors(), before - 10);
    for (const int fd : opened)
        close(fd);
    EXPECT_EQ(platform::FreeDescriptors(), before);
    EXPECT_EQ(OpenFileLimitGuard::Soft(), 200u);
}

}  // namespace
