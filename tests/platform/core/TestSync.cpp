/*
 * Checks the events, locks and semaphore that threads use to wait for each other, by their wait
 * results and by the data they guard. A wait of 0 asks for the state at this moment, a short one
 * must run out, and a long one only keeps a broken wake-up from hanging the test. Threads are
 * joined before the locals they capture by reference go away, and many checks follow a join so
 * that the outcome is settled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Sync.h"

using namespace platform;
using namespace std::chrono_literals;

TEST(Sync, ZeroAndShortWaitsTimeOutOnUnsetObjects) {
    Event autoEvent(Event::Reset::Auto);
    Event manualEvent(Event::Reset::Manual);
    Semaphore empty(0, 3);
    EXPECT_EQ(autoEvent.Wait(0), WaitResult::TimedOut);
    EXPECT_EQ(manualEvent.Wait(20), WaitResult::TimedOut);
    EXPECT_EQ(empty.Wait(20), WaitResult::TimedOut);

    Mutex mutex;
    ASSERT_EQ(mutex.Lock(0), WaitResult::Signalled);
    // The second attempt comes from another thread because the timeout has to show one thread
    // keeping out another, not a thread meeting its own lock.
    std::thread other([&] { EXPECT_EQ(mutex.Lock(20), WaitResult::TimedOut); });
    other.join();
    mutex.Unlock();
}

TEST(Sync, AutoResetEventReleasesOneWaiterManualReleasesAll) {
    Event autoEvent(Event::Reset::Auto, true);
    EXPECT_EQ(autoEvent.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(autoEvent.Wait(0), WaitResult::TimedOut) << "an auto-reset event clears itself";

    Event manualEvent(Event::Reset::Manual);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (manualEvent.Wait(5000) == WaitResult::Signalled)
                ++woken;
        });
    // Some waiters may not have reached Wait yet. The event stays set until ResetEvent, so late
    // ones pass too, and the reset has to come after the joins.
    manualEvent.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 4);
    EXPECT_TRUE(manualEvent.IsSet());
    manualEvent.ResetEvent();
    EXPECT_EQ(manualEvent.Wait(0), WaitResult::TimedOut);
}

// A stop test reads the event without waiting on it: what the setter wrote before Set is what the
// reader sees once IsSet says so (the ThreadSanitizer build checks the ordering).
TEST(Sync, WhatWasWrittenBeforeSetIsSeenOnceIsSetSaysSo) {
    for (const Event::Reset mode : {Event::Reset::Manual, Event::Reset::Auto}) {
        Event event(mode);
        std::string reason;
        std::thread setter([&] {
            reason = "asked to stop";
            event.Set();
        });
        while (!event.IsSet())
            std::this_thread::yield();
        // Read before the join on purpose: joining would itself order the write to reason before
        // this read, and the test would no longer depend on Set and IsSet for it.
        EXPECT_EQ(reason, "asked to stop");
        setter.join();
        event.ResetEvent();
        EXPECT_FALSE(event.IsSet());
    }
}

TEST(Sync, RecursiveLockIsReentrantForItsOwnerOnly) {
    RecursiveLock lock;
    ASSERT_EQ(lock.Lock(0), WaitResult::Signalled);
    ASSERT_EQ(lock.Lock(0), WaitResult::Signalled);
    std::thread other([&] { EXPECT_EQ(lock.Lock(10), WaitResult::TimedOut); });
    other.join();
    // Two locks taken need two unlocks: the depth goes from 2 to 1 to 0, and only then can the
    // thread below get the lock.
    lock.Unlock();
    lock.Unlock();
    std::thread after([&] {
        EXPECT_EQ(lock.Lock(1000), WaitResult::Signalled);
        lock.Unlock();
    });
    after.join();
}

TEST(Sync, SemaphoreCountsAndRefusesToPassItsMaximum) {
    Semaphore slots(1, 1);
    EXPECT_EQ(slots.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(slots.Wait(0), WaitResult::TimedOut);
    int32_t previous = -1;
    // The count before the release is handed back, here 0, and the count becomes 1. A further
    // release would make it 2, above the maximum of 1, so it is refused and the count stays 1.
    EXPECT_TRUE(slots.Release(1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(slots.Release(1, &previous)) << "a one-slot semaphore holds one slot";
    EXPECT_EQ(slots.Count(), 1);

    Semaphore tasks(0, 3);
    std::atomic<int> got{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (tasks.Wait(5000) == WaitResult::Signalled)
                ++got;
        });
    // One call gives three slots, one for each waiter, so the count ends at 0 + 3 - 3 = 0 whether
    // the waiters were already blocked or came later.
    EXPECT_TRUE(tasks.Release(3));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(got, 3);
    EXPECT_EQ(tasks.Count(), 0);
}

// The wait of a run for a task slot: it ends when a slot is given back or when the run is asked to
// stop, whichever comes first, and takes a slot only in the first case.
TEST(Sync, WaitUnlessEndsOnAReleaseOrOnTheStopEvent) {
    Semaphore slots(0, 1);
    Event stop(Event::Reset::Manual);
    // -1 while the wait has not returned, 0 when the stop ended it, 1 when it took a slot.
    std::atomic<int> outcome{-1};
    std::thread waiter([&] { outcome = slots.WaitUnless(stop) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(outcome, -1) << "no slot and no stop: still waiting";
    stop.Set();
    waiter.join();
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(slots.Count(), 0);

    // The stop is still set from the first half; without this reset the second wait could end with
    // 0 before the slot is released.
    stop.ResetEvent();
    std::thread second([&] { outcome = slots.WaitUnless(stop) ? 1 : 0; });
    EXPECT_TRUE(slots.Release());
    second.join();
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(slots.Count(), 0) << "the slot was taken";

    stop.Set();
    EXPECT_TRUE(slots.Release());
    EXPECT_TRUE(slots.WaitUnless(stop)) << "a free slot is taken even when the stop is set";
}

TEST(Sync, ScopedLockReleasesOnlyWhatItTook) {
    Mutex mutex;
    {
        ScopedLock<Mutex> first(mutex, 0);
        ASSERT_TRUE(first.IsLocked());
        std::thread other([&] {
            ScopedLock<Mutex> second(mutex, 10);
            // The failed attempt's destructor runs while first still holds the mutex, so it must
            // not unlock; the Lock(0) after the block then shows that first did release it.
            EXPECT_FALSE(second.IsLocked());
        });
        other.join();
    }
    EXPECT_EQ(mutex.Lock(0), WaitResult::Signalled);
    mutex.Unlock();
}

// A waiter blocked on a held lock gets it once the holder lets go, and what the holder wrote
// before letting go is what the waiter reads (the ThreadSanitizer build checks the ordering too).
TEST(Sync, LocksHandOverToWaitersAndProtectTheirData) {
    Mutex mutex;
    RecursiveLock recursive;
    long underMutex = 0;
    long underRecursive = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int n = 0; n < 500; ++n) {
                ASSERT_EQ(mutex.Lock(), WaitResult::Signalled);
                ++underMutex;
                mutex.Unlock();
                ASSERT_EQ(recursive.Lock(), WaitResult::Signalled);
                ASSERT_EQ(recursive.Lock(0), WaitResult::Signalled);
                ++underRecursive;
                recursive.Unlock();
                // Still guarded, because the inner unlock only brings the depth from 2 to 1. Each
                // turn thus adds 2, and 4 threads of 500 turns give 4000; a lock let go too early
                // could lose some of these additions.
                ++underRecursive;
                recursive.Unlock();
            }
        });
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(underMutex, 4 * 500);
    EXPECT_EQ(underRecursive, 4 * 500 * 2);

    // Both locks are held before the waiter starts, so it cannot read either value until this
    // thread has written -1 and let go.
    ASSERT_EQ(mutex.Lock(0), WaitResult::Signalled);
    ASSERT_EQ(recursive.Lock(0), WaitResult::Signalled);
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        started = true;
        EXPECT_EQ(recursive.Lock(30000), WaitResult::Signalled);
        EXPECT_EQ(underRecursive, -1);
        recursive.Unlock();
        EXPECT_EQ(mutex.Lock(30000), WaitResult::Signalled);
        EXPECT_EQ(underMutex, -1);
        mutex.Unlock();
    });
    // This only shows that the waiter is running, perhaps not yet blocked; in either case it must
    // read -1 after getting each lock.
    while (!started)
        std::this_thread::yield();
    underRecursive = -1;
    recursive.Unlock();
    underMutex = -1;
    mutex.Unlock();
    waiter.join();
}

TEST(Sync, RecursiveLockIgnoresAnUnlockByAnotherThread) {
    RecursiveLock lock;
    ASSERT_EQ(lock.Lock(0), WaitResult::Signalled);
    std::thread intruder([&] {
        // A thread that does not own the lock must leave its depth alone. The owner's single
        // unlock afterwards then frees it, which the last thread confirms with a wait of 0.
        lock.Unlock();
        EXPECT_EQ(lock.Lock(0), WaitResult::TimedOut) << "still held by its owner";
    });
    intruder.join();
    lock.Unlock();
    std::thread after([&] {
        EXPECT_EQ(lock.Lock(0), WaitResult::Signalled);
        lock.Unlock();
    });
    after.join();
}
