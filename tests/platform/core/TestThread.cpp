#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/core/Thread.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Counts its loops, passing a checkpoint each time, until cancelled.
class CountingWork : public Thread {
public:
    explicit CountingWork(std::atomic<bool>* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CountingWork() override {
        if (m_destroyed)
            *m_destroyed = true;
    }
    std::atomic<long> loops{0};
    std::atomic<bool> entered{false};

protected:
    int Run() override {
        entered = true;
        while (Checkpoint()) {
            ++loops;
            std::this_thread::sleep_for(100us);
        }
        return -2;
    }

private:
    std::atomic<bool>* m_destroyed;
};
using CountingThread = FinalThread<CountingWork>;

// Reads its own members on every loop until cancelled, and tells its destructor whether Run had
// returned by the time the object began to go.
class MemberReadingWork : public Thread {
public:
    MemberReadingWork(std::atomic<long>* reads, std::atomic<int>* runEndedBeforeDestruction)
        : m_reads(reads), m_runEndedBeforeDestruction(runEndedBeforeDestruction) {}
    ~MemberReadingWork() override { *m_runEndedBeforeDestruction = m_runEnded ? 1 : 0; }

protected:
    int Run() override {
        size_t length = 0;
        for (size_t i = 0; Checkpoint(); ++i) {
            length += m_names[i % m_names.size()].size();
            ++*m_reads;
        }
        m_runEnded = true;
        return static_cast<int>(length % 7);
    }

private:
    std::vector<std::string> m_names{"a name long enough to live on the heap", "another heap-held name"};
    std::atomic<long>* m_reads;
    std::atomic<int>* m_runEndedBeforeDestruction;
    std::atomic<bool> m_runEnded{false};
};

static_assert(std::is_abstract_v<MemberReadingWork>, "a thread's work cannot be made without FinalThread");
static_assert(!std::is_abstract_v<FinalThread<MemberReadingWork>>);

// Waits until pred holds, for at most a generous time (never a timing assertion).
template <class Pred>
bool Eventually(Pred pred) {
    for (int i = 0; i < 5000 && !pred(); ++i)
        std::this_thread::sleep_for(1ms);
    return pred();
}

}  // namespace

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
    CountingThread thread;
    ASSERT_TRUE(thread.Create());
    EXPECT_FALSE(thread.Create()) << "a thread is created once";
    EXPECT_EQ(thread.SuspendCount(), 1);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(thread.entered) << "Run must not start while the count is above 0";
    EXPECT_EQ(thread.Resume(), 1);
    EXPECT_TRUE(Eventually([&] { return thread.loops > 10; }));
    thread.RequestCancel();
    EXPECT_EQ(thread.Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(thread.ExitCode(), -2);
    EXPECT_EQ(thread.Resume(), -1) << "a finished thread has no suspend count";
}

TEST(Thread, SuspendStopsTheThreadAtItsNextCheckpointAndResumeLetsItGo) {
    CountingThread thread;
    thread.Create();
    thread.Resume();
    ASSERT_TRUE(Eventually([&] { return thread.loops > 0; }));
    EXPECT_EQ(thread.Suspend(), 0);
    EXPECT_EQ(thread.Suspend(), 1) << "suspends nest";
    ASSERT_TRUE(Eventually([&] { return thread.Handle().IsHeld(); })) << "the loop reaches its checkpoint";
    const long held = thread.loops;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(thread.loops, held);
    EXPECT_EQ(thread.Resume(), 2);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(thread.loops, held) << "still suspended once";
    EXPECT_TRUE(thread.Handle().IsHeld());
    EXPECT_EQ(thread.Resume(), 1);
    EXPECT_TRUE(Eventually([&] { return thread.loops > held; }));
    EXPECT_FALSE(thread.Handle().IsHeld());
}

TEST(Thread, CancelWakesASuspendedThread) {
    CountingThread thread;
    thread.Create();
    thread.Resume();
    ASSERT_TRUE(Eventually([&] { return thread.loops > 0; }));
    thread.Suspend();
    thread.RequestCancel();
    EXPECT_EQ(thread.Wait(5000), WaitResult::Signalled);
    EXPECT_TRUE(thread.IsCancelRequested());
}

// A helper doing part of a thread's work waits at its own checkpoint while that thread is
// suspended, without making the thread count as held, and goes on at the resume or the cancel.
TEST(Thread, HelperCheckpointWaitsWhileTheOwnerIsSuspended) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "resume");
        CountingThread owner;
        owner.Create();
        owner.Resume();
        ASSERT_TRUE(Eventually([&] { return owner.loops > 0; }));
        EXPECT_TRUE(owner.Handle().HelperCheckpoint()) << "a running owner lets its helper go";
        owner.Suspend();
        std::atomic<int> answer{-1};
        std::thread helper([&] { answer = owner.Handle().HelperCheckpoint() ? 1 : 0; });
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(answer, -1);
        if (cancel)
            owner.RequestCancel();
        else
            owner.Resume();
        EXPECT_TRUE(Eventually([&] { return answer != -1; }));
        helper.join();
        EXPECT_EQ(answer, cancel ? 0 : 1);
    }
}

// A thread that passes its checkpoints back to back (the cancel tests of a run, several per file)
// must still be held by every suspend, let go by every resume and ended by the cancel: a request
// made between two checkpoints is never lost, whoever wins the race.
TEST(Thread, ATightCheckpointLoopIsHeldAndReleasedEveryTimeAndThenStops) {
    std::atomic<long> loops{0};
    FunctionThread thread([&] {
        while (Thread::CheckpointCurrent())
            ++loops;
        return 3;
    });
    thread.Create();
    thread.Resume();
    ASSERT_TRUE(Eventually([&] { return loops > 0; })) << "Run has begun";
    for (int round = 0; round < 200; ++round) {
        thread.Suspend();
        ASSERT_TRUE(Eventually([&] { return thread.Handle().IsHeld(); })) << "round " << round;
        const long held = loops;
        EXPECT_EQ(loops, held);
        thread.Resume();
        ASSERT_TRUE(Eventually([&] { return loops > held; })) << "round " << round;
    }
    thread.RequestCancel();
    EXPECT_EQ(thread.Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(thread.ExitCode(), 3);
}

TEST(Thread, WaitTimesOutWhileRunning) {
    CountingThread thread;
    thread.Create();
    thread.Resume();
    EXPECT_EQ(thread.Wait(20), WaitResult::TimedOut);
    EXPECT_FALSE(thread.IsFinished());
}

TEST(Thread, DestroyingANeverResumedThreadDoesNotRunIt) {
    auto thread = std::make_unique<CountingThread>();
    ASSERT_TRUE(thread->Create());
    ThreadHandle handle = thread->Handle();
    thread.reset();
    EXPECT_EQ(handle.Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(handle.ExitCode(), 0);
}

TEST(Thread, DestroyingARunningThreadStopsItBeforeTheWorkAndItsMembersGo) {
    std::atomic<long> reads{0};
    std::atomic<int> runEnded{-1};
    auto thread = std::make_unique<FinalThread<MemberReadingWork>>(&reads, &runEnded);
    ASSERT_TRUE(thread->Create());
    ThreadHandle handle = thread->Handle();
    thread->Resume();
    ASSERT_TRUE(Eventually([&] { return reads > 100; }));
    thread.reset();
    EXPECT_EQ(runEnded, 1) << "the work's destructor ran while its thread was still reading its members";
    EXPECT_EQ(handle.Wait(5000), WaitResult::Signalled);
    EXPECT_TRUE(handle.IsCancelRequested());
}

TEST(Thread, AutoDeleteThreadFreesItselfAndTheHandleOutlivesIt) {
    std::atomic<bool> destroyed{false};
    auto* thread = new CountingThread(&destroyed);
    thread->SetAutoDelete(true);
    ASSERT_TRUE(thread->Create());
    ThreadHandle handle = thread->Handle();
    thread = nullptr;  // the owner lets go: from here only the handle is used
    handle.Resume();
    handle.Suspend();
    handle.Resume();
    handle.RequestCancel();
    EXPECT_EQ(handle.Wait(5000), WaitResult::Signalled);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(handle.ExitCode(), -2);
}

// Libraries keep per-thread state that the thread's end frees (libcrypto's among them); a process
// that ends while a waited-for thread is still on its way out reports that state as leaked. Each
// way of waiting returns only once the thread's thread-local destructors have run: the slow one
// here stands for such a library's clean-up.
struct SlowThreadExit {
    std::atomic<bool>* gone = nullptr;
    ~SlowThreadExit() {
        std::this_thread::sleep_for(50ms);
        if (gone)
            *gone = true;
    }
};
thread_local SlowThreadExit t_slowExit;

TEST(Thread, EveryWaitReturnsOnlyOnceTheSystemThreadIsGone) {
    struct Case {
        const char* how;
        bool autoDelete;
        std::function<void(std::unique_ptr<FunctionThread>&, ThreadHandle&)> wait;
    };
    const Case cases[] = {
        {"Wait()", false, [](auto&, ThreadHandle& h) { EXPECT_EQ(h.Wait(), WaitResult::Signalled); }},
        {"Wait(ms)", false, [](auto&, ThreadHandle& h) { EXPECT_EQ(h.Wait(60000), WaitResult::Signalled); }},
        {"the object's end", false, [](std::unique_ptr<FunctionThread>& t, auto&) { t.reset(); }},
        {"Wait() on an auto-deleted thread", true,
         [](auto&, ThreadHandle& h) { EXPECT_EQ(h.Wait(), WaitResult::Signalled); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::atomic<bool> gone{false};
        std::atomic<bool> runReturned{false};
        auto thread = std::make_unique<FunctionThread>([&] {
            t_slowExit.gone = &gone;
            runReturned = true;
            return 0;
        });
        thread->SetAutoDelete(c.autoDelete);
        ASSERT_TRUE(thread->Create());
        ThreadHandle handle = thread->Handle();
        thread->Resume();
        if (c.autoDelete) {
            (void)thread.release();  // the thread frees its own object
            ASSERT_TRUE(Eventually([&] { return handle.IsFinished(); }));
        } else {
            ASSERT_TRUE(Eventually([&] { return runReturned.load(); }));
        }
        c.wait(thread, handle);
        EXPECT_TRUE(gone) << "the wait returned while the thread was still ending";
    }
}

TEST(Thread, ExceptionEscapingRunEndsTheThreadWithItsText) {
    FunctionThread thread([]() -> int { throw std::runtime_error("disk on fire"); });
    thread.Create();
    thread.Resume();
    ASSERT_EQ(thread.Wait(5000), WaitResult::Signalled);
    EXPECT_EQ(thread.ExitCode(), -1);
    EXPECT_EQ(thread.Handle().FailureText(), "disk on fire");
}

TEST(Thread, CurrentAndCheckpointCurrentSeeTheRunningThread) {
    Thread* seen = nullptr;
    FunctionThread thread([&] {
        seen = Thread::Current();
        return Thread::CheckpointCurrent() ? 7 : 8;
    });
    thread.Create();
    thread.Resume();
    thread.Wait();
    EXPECT_EQ(seen, &thread);
    EXPECT_EQ(thread.ExitCode(), 7);
    EXPECT_EQ(Thread::Current(), nullptr);
    EXPECT_TRUE(Thread::CheckpointCurrent()) << "not one of ours: never waits";
}

// Throttling as the run-control thread does it: suspended and resumed period after period while
// the thread is mostly between checkpoints (asleep in its work), not at one. Every suspension must
// hold it at its next checkpoint and every resume let it go on; how closely the shares follow the
// duty cycle is timing, which bench/tasks (throttlebench) measures.
TEST(Thread, ThrottlingBySuspendAndResumeHoldsTheThreadInEveryPeriod) {
    std::atomic<long> passes{0};
    FunctionThread thread([&] {
        while (Thread::CheckpointCurrent()) {
            ++passes;
            std::this_thread::sleep_for(200us);
        }
        return 0;
    });
    thread.Create();
    thread.Resume();
    for (int period = 0; period < 8; ++period) {
        const long before = passes;
        ASSERT_TRUE(Eventually([&] { return passes > before + 2; })) << "period " << period << " runs";
        thread.Suspend();
        ASSERT_TRUE(Eventually([&] { return thread.Handle().IsHeld(); })) << "period " << period;
        const long held = passes;
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(passes, held) << "period " << period << ": no work while suspended";
        thread.Resume();
    }
    thread.RequestCancel();
    EXPECT_EQ(thread.Wait(60000), WaitResult::Signalled);
}

// Workers are counted by the cores the process may use, not by the cores online: a run confined by
// taskset to two of eight cores starts two.
TEST(UsableCores, FollowsTheAffinityMask) {
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &own))
            allowed.push_back(cpu);
    }
    EXPECT_EQ(UsableCores(), allowed.size());
    for (size_t take : {size_t{1}, size_t{2}}) {
        if (take > allowed.size())
            continue;
        // Confined on a thread of its own: the mask is the thread's, and the test's thread keeps its own.
        unsigned seen = 0;
        std::thread confined([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (size_t i = 0; i < take; ++i)
                CPU_SET(allowed[i], &mask);
            if (sched_setaffinity(0, sizeof(mask), &mask) == 0)
                seen = UsableCores();
        });
        confined.join();
        EXPECT_EQ(seen, take);
    }
}
