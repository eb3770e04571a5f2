#pragma once
// PBKDF2 with HMAC-SHA1, as WinZip AES derives its keys.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::zip {

// OpenSSL's generic PBKDF2 rebuilds an HMAC context for each of the thousand rounds; this one
// keeps the padded key's two hash states and runs each round as two single-block compressions,
// about twice as fast, which matters because every AES entry derives its own keys.
void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize);

}  // namespace platform::zip
