/*
 * Helper threads keep a queue of derived keys filled while one thread takes from its front; when
 * the queue is empty, that thread waits for them or derives keys itself. The mutex guards the
 * queue, the current password and strength, and the flags, but is released during derivation. A
 * generation number ties each batch to the password it was made for.
 */
#include "platform/zip/ZipAesKeyPool.h"

#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {
// The level below which a helper starts another batch, not a cap: helpers that see 31 keys at once
// each add a whole batch.
constexpr size_t kAhead = 32;
constexpr unsigned kMaxWorkers = 7;
}  // namespace

ZipAesKeyPool::~ZipAesKeyPool() {
    {
        // Set under the lock, so that a helper between testing its condition and going to sleep
        // can't miss the wake-up. One in the middle of a derivation finishes it before it sees the
        // flag.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

bool ZipAesKeyPool::Serve(std::string_view password, uint8_t strength) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ServeLocked(password, strength);
    return !m_workers.empty();
}

void ZipAesKeyPool::ServeLocked(std::string_view password, uint8_t strength) {
    if (password != m_password.View() || strength != m_strength) {
        m_password = password;
        m_strength = strength;
        ++m_generation;
        m_keys.clear();
    }
    if (m_workers.empty()) {
        const unsigned cores = UsableCores();
        // One core is left to the caller: 4 cores give 3 helpers, 16 give 7, and 1 gives none.
        const unsigned workers = cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
        for (unsigned i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { Work(); });
    }
}

ZipAesKeys ZipAesKeyPool::Take(std::string_view password, uint8_t strength) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ServeLocked(password, strength);
        if (m_keys.empty() && m_waitForHelpers && !m_workers.empty() && !m_failed) {
            m_wake.notify_all();
            m_ready.wait(lock, [this] { return !m_keys.empty() || m_failed; });
        }
        if (!m_keys.empty()) {
            ZipAesKeys keys = std::move(m_keys.front());
            m_keys.pop_front();
            m_wake.notify_one();
            return keys;
        }
    }
    m_wake.notify_all();
    // Runs outside the lock, as only the taking thread touches m_own.
    return m_own.Take(password, strength);  // the helpers are behind: no waiting for them
}

void ZipAesKeyPool::WaitForHelpers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waitForHelpers = true;
}

void ZipAesKeyPool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_keys.size() < kAhead; });
        if (m_stop)
            return;
        // Copied while locked, because the caller may change the password during the unlocked
        // derivation.
        const ZipPassword password = m_password;
        const uint8_t strength = m_strength;
        const uint64_t generation = m_generation;
        lock.unlock();
        try {
            std::vector<ZipAesKeys> keys = DeriveAesKeyBatch(password.View(), strength, AesKeysAtOnce(strength));
            lock.lock();
            // A batch begun before a change of password or strength is dropped here, and the loop
            // goes on with the new ones.
            if (generation == m_generation) {
                for (ZipAesKeys& k : keys)
                    m_keys.push_back(std::move(k));
                m_ready.notify_all();
            }
        } catch (const CZipException&) {
            // no random bytes or an unknown strength: the writer, left without keys made ahead,
            // derives its own and meets the same failure, which it reports with its reason
            lock.lock();
            m_failed = true;
            m_ready.notify_all();
            return;
        }
    }
}

}  // namespace platform::zip
