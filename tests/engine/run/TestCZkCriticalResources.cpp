/*
 * Holds a resource on the main thread while a second thread blocks in Acquire, then checks how the
 * wait ends: with the whole set once the holder releases, or with an empty lock once the stop
 * event is set. The 20 ms pauses give the waiter time to reach its wait before the checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/run/CZkCriticalResources.h"
#include "tests/support/WaitFor.h"

using testsupport::WaitFor;
using R = CZkCriticalResources;

TEST(CZkCriticalResources, ASetIsTakenWholeOrNotAtAll) {
    CZkCriticalResources resources;
    R::Lock shadow = resources.Acquire(R::kShadowCopy);
    ASSERT_TRUE(shadow.IsLocked());

    std::atomic<bool> both{false};
    std::thread waiter([&] {
        R::Lock lock = resources.Acquire(R::kShadowCopy | R::kDiscEngine);
        both = lock.IsLocked();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // While it waits for both, the disc engine alone stays free for others: nothing is half taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(both);
    {
        R::Lock disc = resources.Acquire(R::kDiscEngine);
        EXPECT_TRUE(disc.IsLocked());
        // One bit comes from each of this thread's two locks; the blocked waiter adds none.
        EXPECT_EQ(resources.GetHeld(), R::kShadowCopy | R::kDiscEngine);
    }
    shadow.Release();
    waiter.join();
    EXPECT_TRUE(both) << "woken when the other run gave its part back";
    EXPECT_EQ(resources.GetHeld(), 0u);
    EXPECT_FALSE(resources.Acquire(0).IsLocked()) << "nothing wanted, nothing taken";
}

TEST(CZkCriticalResources, AStopEndsTheWaitWithNothingTaken) {
    CZkCriticalResources resources;
    R::Lock mail = resources.Acquire(R::kMailSender);
    platform::Event stop(platform::Event::Reset::Manual);
    // -1 means Acquire has not returned yet, 0 that it came back empty, 1 that it took the
    // resource.
    std::atomic<int> outcome{-1};
    std::thread waiter([&] { outcome = resources.Acquire(R::kMailSender, &stop).IsLocked() ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(outcome, -1);
    stop.Set();
    waiter.join();
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(resources.GetHeld(), R::kMailSender) << "the holder keeps it";

    R::Lock moved = std::move(mail);
    EXPECT_FALSE(mail.IsLocked());
    moved.Release();
    EXPECT_EQ(resources.GetHeld(), 0u);
}
