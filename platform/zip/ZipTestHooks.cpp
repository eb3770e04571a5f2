/*
 * Holds one replaceable call per hook point: Set stores it under the lock and then updates the
 * flag, which Run checks before it takes that lock.
 */
#include "platform/zip/ZipTestHooks.h"

#include "platform/zip/ArchiveObject.h"

namespace platform::zip {

void ZipTestHook::Set(Call call) {
    std::lock_guard lock(m_lock);
    m_call = call ? std::make_shared<const Call>(std::move(call)) : nullptr;
    m_set.store(m_call != nullptr, std::memory_order_release);
}

void ZipTestHook::Run(const std::string& path) {
    if (!m_set.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const Call> call;
    {
        // Only the pointer is copied under the lock; the call runs after release, so it may itself
        // call Set without deadlock.
        std::lock_guard lock(m_lock);
        call = m_call;
    }
    if (call)
        (*call)(path);
}

ZipTestHook& FileReadHook() {
    static ZipTestHook hook;
    return hook;
}

ZipTestHook& ArchiveReadHook() {
    static ZipTestHook hook;
    return hook;
}

}  // namespace platform::zip

namespace platform {

void ArchiveSetFileReadHook(std::function<void(const std::string& path)> hook) { zip::FileReadHook().Set(std::move(hook)); }

void ArchiveSetArchiveReadHook(std::function<void(const std::string& path)> hook) {
    zip::ArchiveReadHook().Set(std::move(hook));
}

}  // namespace platform
