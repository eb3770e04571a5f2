/*
 * Hands out one set of keys a call from a stock refilled only when empty; when a derivation
 * throws, the stock stays empty and the next call derives again.
 */
#include "platform/zip/ZipAesKeyBatch.h"

namespace platform::zip {

ZipAesKeys ZipAesKeyBatch::Take(std::string_view password, uint8_t strength) {
    if (password != m_password.View() || strength != m_strength) {
        m_keys.clear();
        m_password = password;
        m_strength = strength;
    }
    if (m_keys.empty())
        m_keys = DeriveAesKeyBatch(password, strength, AesKeysAtOnce(strength));
    ZipAesKeys keys = std::move(m_keys.back());
    m_keys.pop_back();
    return keys;
}

}  // namespace platform::zip
