#pragma once
// Synchronisation objects with timed waits: event, mutex, recursive lock, counting semaphore.
// Every wait takes a time-out in milliseconds (kInfinite waits without limit) and says
// whether the object was obtained or the time ran out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, TimedOut };

// A manual-reset event stays set until Reset; an auto-reset event releases one waiter and
// clears itself.
class Event {
public:
    enum class Reset { Manual, Auto };
    explicit Event(Reset mode = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    bool IsSet() const;
    WaitResult Wait(uint32_t timeoutMs = kInfinite);

    // Lets a wait on another object end when this event is set (a stop request ending the wait for
    // a semaphore): while the watch lives, Set wakes the given condition after taking and releasing
    // its mutex, so a waiter that tests IsSet in its wait predicate never misses the change. Make the
    // watch before locking that mutex and let it go after unlocking it.
    class Watch {
    public:
        Watch(Event& event, std::mutex& mutex, std::condition_variable& cond);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        Event& m_event;
        std::pair<std::mutex*, std::condition_variable*> m_waiter;
    };

private:
    const Reset m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    // Changed under m_mutex, so that a waiter's test and its wait see it in order; read without it
    // by IsSet, the stop test that a run makes several times per file.
    std::atomic<bool> m_set;
    // Guards the watchers and is held while they are woken, so a watch cannot go away meanwhile.
    std::mutex m_watchMutex;
    std::vector<std::pair<std::mutex*, std::condition_variable*>> m_watchers;
};

// The timed locks below are built on std::mutex and std::condition_variable rather than
// std::timed_mutex: ThreadSanitizer does not follow the timed locking of the latter, so it would
// report races on data that these locks do protect (and miss the ones they do not).

// A non-recursive mutex whose lock can time out.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    WaitResult Lock(uint32_t timeoutMs = kInfinite);
    void Unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_locked = false;
};

// A lock the owning thread may take again (a critical section).
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    WaitResult Lock(uint32_t timeoutMs = kInfinite);
    // Only the owning thread's unlock counts; another thread's does nothing.
    void Unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread::id m_owner;
    uint32_t m_depth = 0;
};

// A counting semaphore with a maximum count.
class Semaphore {
public:
    Semaphore(int32_t initialCount, int32_t maximumCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    WaitResult Wait(uint32_t timeoutMs = kInfinite);
    // Waits without limit for a count, unless `stop` is or becomes set first: true with a count
    // taken, false with none.
    bool WaitUnless(Event& stop);
    // Adds count; false (and no change) when that would pass the maximum.
    bool Release(int32_t count = 1, int32_t* previousCount = nullptr);
    int32_t Count() const;

private:
    const int32_t m_maximum;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int32_t m_count;
};

// Holds a lock for a scope once Lock succeeded (the single-lock pattern).
template <class Lockable>
class ScopedLock {
public:
    explicit ScopedLock(Lockable& lockable) : m_lockable(lockable) {}
    ScopedLock(Lockable& lockable, uint32_t timeoutMs) : m_lockable(lockable) { Lock(timeoutMs); }
    ~ScopedLock() { Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool Lock(uint32_t timeoutMs = kInfinite) {
        if (!m_locked)
            m_locked = m_lockable.Lock(timeoutMs) == WaitResult::Signalled;
        return m_locked;
    }
    void Unlock() {
        if (m_locked) {
            m_lockable.Unlock();
            m_locked = false;
        }
    }
    bool IsLocked() const { return m_locked; }

private:
    Lockable& m_lockable;
    bool m_locked = false;
};

// Turns a millisecond time-out into a deadline; kInfinite gives no deadline.
class Deadline {
public:
    explicit Deadline(uint32_t timeoutMs);
    bool IsInfinite() const { return m_infinite; }
    std::chrono::steady_clock::time_point When() const { return m_when; }
    bool Passed() const;

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_when;
};

}  // namespace platform
