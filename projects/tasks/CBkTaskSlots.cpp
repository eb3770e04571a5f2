/*
 * Counts taken slots against a limit under one mutex. Waiters in Take sleep on a condition that
 * Release, SetLimit and the watched stop event can wake.
 */
#include "projects/tasks/CBkTaskSlots.h"

CBkTaskSlots::Wait CBkTaskSlots::Take(platform::Event& stop, const std::function<bool()>& isHeld) {
    platform::Event::Watch watch(stop, m_mutex, m_cond);
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [&] { return m_taken < m_limit || stop.IsSet(); });
    if (stop.IsSet())
        return Wait::Stopped;
    // Called with m_mutex held, so isHeld must not call back into this object.
    if (isHeld && isHeld())
        return Wait::Held;
    ++m_taken;
    return Wait::Taken;
}

void CBkTaskSlots::Release() {
    {
        std::lock_guard lock(m_mutex);
        if (m_taken > 0)
            --m_taken;
    }
    // Every waiter looks: the first one woken may be paused and leave the slot to another.
    m_cond.notify_all();
}

void CBkTaskSlots::SetLimit(int limit) {
    {
        std::lock_guard lock(m_mutex);
        // With 3 slots taken and the limit cut to 1, Take waits for three releases, until 0 < 1.
        m_limit = limit;
    }
    m_cond.notify_all();
}

int CBkTaskSlots::GetLimit() const {
    std::lock_guard lock(m_mutex);
    return m_limit;
}

int CBkTaskSlots::GetTaken() const {
    std::lock_guard lock(m_mutex);
    return m_taken;
}
