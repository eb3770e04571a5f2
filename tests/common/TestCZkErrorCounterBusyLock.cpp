// The counter against another holder of its file's lock: it gives up after its lock wait, which
// takes seconds under the sanitizers (label slow).
#include "common/CZkErrorCounter.h"

#include <gtest/gtest.h>

#include "platform/core/NamedLock.h"
#include "tests/support/TempDir.h"

TEST(CZkErrorCounter, BusyFileLockDropsTheCallInsteadOfWaiting) {
    testsupport::TempDir dir;
    const std::string path = dir / "error.log";
    CZkErrorCounter counter;
    ASSERT_TRUE(counter.Open(path));
    counter.Add(1);
    platform::NamedLock other(path);  // another process's hold on the same file
    ASSERT_EQ(other.Lock(0), platform::WaitResult::Signalled);
    EXPECT_EQ(counter.Get(), -1);
    counter.Add(1);
    other.Unlock();
    EXPECT_EQ(counter.Get(), 1);
}
