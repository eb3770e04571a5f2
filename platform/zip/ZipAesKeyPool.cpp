#include "platform/zip/ZipAesKeyPool.h"

#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {
constexpr size_t kAhead = 32;
constexpr unsigned kMaxWorkers = 7;
}  // namespace

ZipAesKeyPool::~ZipAesKeyPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

ZipAesKeys ZipAesKeyPool::Take(std::string_view password, uint8_t strength) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (password != m_password.View() || strength != m_strength) {
            m_password = password;
            m_strength = strength;
            ++m_generation;
            m_ready.clear();
        }
        if (m_workers.empty()) {
            const unsigned cores = UsableCores();
            const unsigned workers = cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
            for (unsigned i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { Work(); });
        }
        if (!m_ready.empty()) {
            ZipAesKeys keys = std::move(m_ready.front());
            m_ready.pop_front();
            m_wake.notify_one();
            return keys;
        }
    }
    m_wake.notify_all();
    return DeriveAesKeys(password, strength);  // the helpers are behind: no waiting for them
}

void ZipAesKeyPool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_ready.size() < kAhead; });
        if (m_stop)
            return;
        const ZipPassword password = m_password;
        const uint8_t strength = m_strength;
        const uint64_t generation = m_generation;
        lock.unlock();
        try {
            ZipAesKeys keys = DeriveAesKeys(password.View(), strength);
            lock.lock();
            if (generation == m_generation && m_ready.size() < kAhead)
                m_ready.push_back(std::move(keys));
        } catch (const CZipException&) {
            // no random bytes or an unknown strength: the writer, left without keys made ahead,
            // derives its own and meets the same failure, which it reports with its reason
            lock.lock();
            return;
        }
    }
}

}  // namespace platform::zip
