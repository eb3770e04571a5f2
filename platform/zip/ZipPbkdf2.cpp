// The single-block SHA-1 interface (deprecated in OpenSSL 3 but kept) is what makes a round cheap.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "platform/zip/ZipPbkdf2.h"

#include <algorithm>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace platform::zip {

namespace {

constexpr size_t kBlock = SHA_CBLOCK;        // 64
constexpr size_t kDigest = SHA_DIGEST_LENGTH;  // 20

void StateDigest(const SHA_CTX& c, uint8_t out[kDigest]) {
    const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<uint8_t>(h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(h[i]);
    }
}

// One HMAC round on a 20-byte message: inner and outer hash as one padded block each.
void Round(const SHA_CTX& inner, const SHA_CTX& outer, uint8_t block[kBlock], uint8_t u[kDigest]) {
    std::memcpy(block, u, kDigest);
    SHA_CTX c = inner;
    SHA1_Transform(&c, block);
    StateDigest(c, block);
    c = outer;
    SHA1_Transform(&c, block);
    StateDigest(c, u);
}

}  // namespace

void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize) {
    uint8_t key[kBlock] = {};
    if (password.size() > kBlock)
        SHA1(reinterpret_cast<const uint8_t*>(password.data()), password.size(), key);
    else
        std::memcpy(key, password.data(), password.size());
    uint8_t pad[kBlock];
    SHA_CTX inner, outer;
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, kBlock);

    // a 20-byte message after the 64-byte key block, padded: 0x80, zeros, length 84 * 8 bits
    uint8_t block[kBlock] = {};
    block[kDigest] = 0x80;
    block[kBlock - 2] = static_cast<uint8_t>((kBlock + kDigest) * 8 >> 8);
    block[kBlock - 1] = static_cast<uint8_t>((kBlock + kDigest) * 8);

    for (uint32_t index = 1; outSize > 0; ++index) {
        const uint8_t counter[4] = {static_cast<uint8_t>(index >> 24), static_cast<uint8_t>(index >> 16),
                                    static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
        uint8_t u[kDigest];
        SHA_CTX c = inner;
        SHA1_Update(&c, salt, saltSize);
        SHA1_Update(&c, counter, sizeof counter);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, kDigest);
        SHA1_Final(u, &c);
        uint8_t t[kDigest];
        std::memcpy(t, u, kDigest);
        for (unsigned j = 1; j < iterations; ++j) {
            Round(inner, outer, block, u);
            for (size_t k = 0; k < kDigest; ++k)
                t[k] ^= u[k];
        }
        const size_t n = std::min(outSize, kDigest);
        std::memcpy(out, t, n);
        out += n;
        outSize -= n;
        OPENSSL_cleanse(t, sizeof t);
        OPENSSL_cleanse(u, sizeof u);
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
}

}  // namespace platform::zip
