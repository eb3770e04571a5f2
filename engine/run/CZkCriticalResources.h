#pragma once
// The things that may serve only one backup run at a time in the whole process: the shadow-copy
// service, the CD/DVD recording engine and the mail sender. A run takes the ones it needs in one
// step, all or none, so two runs can never each hold one and wait for the other; a wait ends as soon
// as the resources are given back, or when the run is asked to stop.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/core/Sync.h"

class CZkCriticalResources {
public:
    enum Resource : uint32_t {
        kShadowCopy = 0x1,
        kDiscEngine = 0x2,
        kMailSender = 0x4,
    };

    // Held resources, given back when the lock goes (or by Release).
    class Lock {
    public:
        Lock() = default;
        ~Lock() { Release(); }
        Lock(Lock&& other) noexcept;
        Lock& operator=(Lock&& other) noexcept;

        bool IsLocked() const { return m_resources != 0; }
        uint32_t GetResources() const { return m_resources; }
        void Release();

    private:
        friend class CZkCriticalResources;
        Lock(CZkCriticalResources* owner, uint32_t resources) : m_owner(owner), m_resources(resources) {}

        CZkCriticalResources* m_owner = nullptr;
        uint32_t m_resources = 0;
    };

    CZkCriticalResources() = default;
    CZkCriticalResources(const CZkCriticalResources&) = delete;
    CZkCriticalResources& operator=(const CZkCriticalResources&) = delete;

    // The program's one object; it lives as long as the process.
    static CZkCriticalResources& Instance();

    // Takes every resource of the set together, waiting until all of them are free. Gives up, taking
    // none, once `stop` is set (null: no stop) or the time-out has passed, and also when they are
    // free but `isHeld` says the waiter is paused (it leaves them to the others, waits at its pause
    // and asks again). An empty set takes nothing at once.
    Lock Acquire(uint32_t resources, platform::Event* stop = nullptr, uint32_t timeoutMs = platform::kInfinite,
                 const std::function<bool()>& isHeld = {});
    uint32_t GetHeld() const;

private:
    void Release(uint32_t resources);

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    uint32_t m_held = 0;
};
