#pragma once
// AES keys derived ahead of need. Every AES entry needs its own salt and a PBKDF2 derivation
// of a thousand HMAC-SHA1 rounds, which costs as much as compressing a small file; helper
// threads derive the keys of the next entries while the writer compresses, so an archive of
// many small files is not slowed down by encryption. Without spare processors the writer
// derives each key itself.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipPassword.h"

namespace platform::zip {

class ZipAesKeyPool {
public:
    ZipAesKeyPool() = default;
    ~ZipAesKeyPool();
    ZipAesKeyPool(const ZipAesKeyPool&) = delete;
    ZipAesKeyPool& operator=(const ZipAesKeyPool&) = delete;

    // Keys with a fresh random salt for this password and strength, never used before.
    ZipAesKeys Take(std::string_view password, uint8_t strength);

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_workers;
    std::deque<ZipAesKeys> m_ready;
    ZipPassword m_password;
    uint8_t m_strength = 0;
    uint64_t m_generation = 0;  // changes with the password, so stale keys are dropped
    bool m_stop = false;
};

}  // namespace platform::zip
