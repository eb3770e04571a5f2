#pragma once
// AES keys derived ahead of need. Every AES entry needs its own salt and a PBKDF2 derivation
// of a thousand HMAC-SHA1 rounds, which costs as much as compressing a small file; helper
// threads derive the keys of the next entries while the writer compresses, so an archive of
// many small files is not slowed down by encryption. Without spare processors the writer
// derives its keys itself. Both derive several keys at a time where that is faster a key.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/zip/ZipAesCrypt.h"
#include "platform/zip/ZipAesKeyBatch.h"
#include "platform/zip/ZipAesKeySource.h"
#include "platform/zip/ZipPassword.h"

namespace platform::zip {

class ZipAesKeyPool : public ZipAesKeySource {
public:
    ZipAesKeyPool() = default;
    ~ZipAesKeyPool() override;
    ZipAesKeyPool(const ZipAesKeyPool&) = delete;
    ZipAesKeyPool& operator=(const ZipAesKeyPool&) = delete;

    // From one thread at a time.
    ZipAesKeys Take(std::string_view password, uint8_t strength) override;
    // From now on Take waits for the helpers when they are behind, rather than deriving on the
    // caller's thread: for a writer whose thread is the archive's bottleneck while other threads
    // compress. Without helpers (one core) the caller still derives.
    void WaitForHelpers();

    // Keys for this password and strength from now on (those of others dropped), the helpers
    // started; whether there are any (none on one core).
    bool Serve(std::string_view password, uint8_t strength);

private:
    void ServeLocked(std::string_view password, uint8_t strength);
    void Work();

    bool m_waitForHelpers = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;   // room for more keys, or stopping
    std::condition_variable m_ready;  // a key derived, or a helper failed (for a waiting Take)
    std::vector<std::thread> m_workers;
    std::deque<ZipAesKeys> m_keys;
    ZipPassword m_password;
    uint8_t m_strength = 0;
    uint64_t m_generation = 0;  // changes with the password, so stale keys are dropped
    bool m_failed = false;      // a helper met a failure: the caller derives and meets it too
    bool m_stop = false;
    ZipAesKeyBatch m_own;  // the caller's keys, when it derives them
};

}  // namespace platform::zip
