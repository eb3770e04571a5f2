/*
 * Keeps the held resources as bits of one mask, guarded by a mutex. Acquire waits until none of
 * the wanted bits is set, sets them in one step and returns a Lock that owns them. Releasing or
 * destroying that Lock clears the bits and wakes the waiters, which test the mask again.
 */
#include "engine/run/CZkCriticalResources.h"

#include <chrono>
#include <optional>

CZkCriticalResources::Lock::Lock(Lock&& other) noexcept : m_owner(other.m_owner), m_resources(other.m_resources) {
    other.m_resources = 0;
}

CZkCriticalResources::Lock& CZkCriticalResources::Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        Release();
        m_owner = other.m_owner;
        m_resources = other.m_resources;
        other.m_resources = 0;
    }
    return *this;
}

void CZkCriticalResources::Lock::Release() {
    if (m_resources != 0 && m_owner)
        m_owner->Release(m_resources);
    m_resources = 0;
}

CZkCriticalResources& CZkCriticalResources::Instance() {
    static CZkCriticalResources resources;
    return resources;
}

CZkCriticalResources::Lock CZkCriticalResources::Acquire(uint32_t resources, platform::Event* stop, uint32_t timeoutMs,
                                                         const std::function<bool()>& isHeld) {
    if (resources == 0)
        return Lock();
    std::optional<platform::Event::Watch> watch;
    if (stop)
        watch.emplace(*stop, m_mutex, m_cond);
    std::unique_lock lock(m_mutex);
    const auto ready = [&] { return (m_held & resources) == 0 || (stop && stop->IsSet()); };
    if (timeoutMs == platform::kInfinite)
        m_cond.wait(lock, ready);
    else
        m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // The wait may have ended by time-out or stop, so everything is tested again: with 0x3 wanted
    // and 0x2 held, not even 0x1 is taken. isHeld runs under the mutex and must not call back into
    // this object.
    if ((m_held & resources) != 0 || (stop && stop->IsSet()) || (isHeld && isHeld()))
        return Lock();
    m_held |= resources;
    return Lock(this, resources);
}

uint32_t CZkCriticalResources::GetHeld() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void CZkCriticalResources::Release(uint32_t resources) {
    {
        std::lock_guard lock(m_mutex);
        m_held &= ~resources;
    }
    m_cond.notify_all();
}
