/*
 * Builds timed waits from a mutex, a condition variable and a small piece of state per object. A
 * wait sleeps in WaitUntil until its predicate holds, then takes what it waited for under the same
 * lock, so two threads cannot take the same thing. Setters change the state under that lock and
 * notify after releasing it. Event also wakes conditions registered by a Watch, which is how
 * Semaphore::WaitUnless ends on a stop event.
 */
#include "platform/core/Sync.h"

namespace platform {

// m_when reads m_infinite, which is declared first and so is set first. Without a limit m_when is
// merely the time of construction, and Passed ignores it.
Deadline::Deadline(uint32_t timeoutMs)
    : m_infinite(timeoutMs == kInfinite),
      m_when(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_infinite ? 0 : timeoutMs)) {}

bool Deadline::Passed() const {
    return !m_infinite && std::chrono::steady_clock::now() >= m_when;
}

namespace {

// Waits on cond until ready() holds or the deadline passes; true when ready.
template <class Pred>
bool WaitUntil(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Pred ready) {
    if (timeoutMs == kInfinite) {
        cond.wait(lock, ready);
        return true;
    }
    // The predicate is tested before sleeping and again at the time-out, so 0 ms is a plain try.
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

Event::Event(Reset mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    if (m_mode == Reset::Manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
    // Held while the waiters' mutexes are taken below. A thread that made or dropped a Watch while
    // holding its own mutex would take the two in the opposite order and could deadlock.
    std::lock_guard watchLock(m_watchMutex);
    for (const auto& [mutex, cond] : m_watchers) {
        // Taking the waiter's mutex orders this after its predicate test or before it: either it
        // sees the event set, or it is already waiting and the notification reaches it.
        { std::lock_guard waiterLock(*mutex); }
        cond->notify_all();
    }
}

Event::Watch::Watch(Event& event, std::mutex& mutex, std::condition_variable& cond)
    : m_event(event), m_waiter(&mutex, &cond) {
    std::lock_guard lock(m_event.m_watchMutex);
    m_event.m_watchers.push_back(m_waiter);
}

Event::Watch::~Watch() {
    std::lock_guard lock(m_event.m_watchMutex);
    auto& watchers = m_event.m_watchers;
    for (auto it = watchers.begin(); it != watchers.end(); ++it) {
        if (*it == m_waiter) {
            watchers.erase(it);
            break;
        }
    }
}

void Event::ResetEvent() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const { return m_set.load(); }

WaitResult Event::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!WaitUntil(m_cond, lock, timeoutMs, [this] { return m_set.load(); }))
        return WaitResult::TimedOut;
    // Cleared before the lock is released, so one Set lets one waiter through. Two Sets with no
    // wait between them count as one.
    if (m_mode == Reset::Auto)
        m_set = false;
    return WaitResult::Signalled;
}

WaitResult Mutex::Lock(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!WaitUntil(m_cond, lock, timeoutMs, [this] { return !m_locked; }))
        return WaitResult::TimedOut;
    m_locked = true;
    return WaitResult::Signalled;
}

void Mutex::Unlock() {
    {
        std::lock_guard lock(m_mutex);
        m_locked = false;
    }
    m_cond.notify_one();
}

WaitResult RecursiveLock::Lock(uint32_t timeoutMs) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return WaitResult::Signalled;
    }
    if (!WaitUntil(m_cond, lock, timeoutMs, [this] { return m_depth == 0; }))
        return WaitResult::TimedOut;
    m_owner = self;
    m_depth = 1;
    return WaitResult::Signalled;
}

void RecursiveLock::Unlock() {
    {
        std::lock_guard lock(m_mutex);
        // The depth drops only for the owner, as the tests before it stop other callers. After two
        // Locks, the first Unlock goes from 2 to 1 and returns still owning; the second reaches 0
        // and frees the lock.
        if (m_depth == 0 || m_owner != std::this_thread::get_id() || --m_depth > 0)
            return;
        m_owner = std::thread::id();
    }
    m_cond.notify_one();
}

// Out-of-range values are clamped: (5, 3) starts at 3 of 3, and (-1, 0) at 0 of 1.
Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount)
    : m_maximum(maximumCount < 1 ? 1 : maximumCount),
      m_count(initialCount < 0 ? 0 : (initialCount > m_maximum ? m_maximum : initialCount)) {}

WaitResult Semaphore::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!WaitUntil(m_cond, lock, timeoutMs, [this] { return m_count > 0; }))
        return WaitResult::TimedOut;
    --m_count;
    return WaitResult::Signalled;
}

bool Semaphore::WaitUnless(Event& stop) {
    // Declared before the lock, so it is destroyed after the lock is released.
    Event::Watch watch(stop, m_mutex, m_cond);
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [&] { return m_count > 0 || stop.IsSet(); });
    // A count wins when both are there, and the stop event is only tested, never cleared.
    if (m_count <= 0)
        return false;
    --m_count;
    return true;
}

bool Semaphore::Release(int32_t count, int32_t* previousCount) {
    {
        std::lock_guard lock(m_mutex);
        if (previousCount)
            *previousCount = m_count;
        // Subtracting avoids the overflow that m_count + count could have. With 3 of 5 in use as
        // the count, 2 is accepted and 3 refused; previousCount is filled in either case.
        if (count < 1 || count > m_maximum - m_count)
            return false;
        m_count += count;
    }
    // Several counts may have been added, so more than one waiter may go on; the rest test the
    // count and sleep again.
    m_cond.notify_all();
    return true;
}

int32_t Semaphore::Count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

}  // namespace platform
