// The single-block SHA-1 interface (deprecated in OpenSSL 3 but kept) gives the padded key's two
// states, from which every round starts.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "platform/zip/ZipPbkdf2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "platform/zip/ZipPbkdf2Chains.h"

namespace platform::zip {

namespace {

constexpr size_t kBlock = SHA_CBLOCK;        // 64
constexpr size_t kDigest = SHA_DIGEST_LENGTH;  // 20
// output blocks handed to a path at once: every block of an AES key, however strong
constexpr size_t kChainsAtOnce = 16;

#ifdef QB_PBKDF2_X86
constexpr std::array kBuilt = {Pbkdf2Path::lanes, Pbkdf2Path::lanesAvx2, Pbkdf2Path::lanesAvx512,
                               Pbkdf2Path::shaExtensions};
#else
constexpr std::array kBuilt = {Pbkdf2Path::lanes};
#endif

Sha1Words StateWords(const SHA_CTX& c) { return {{c.h0, c.h1, c.h2, c.h3, c.h4}}; }

Sha1Words DigestWords(const uint8_t digest[kDigest]) {
    Sha1Words words;
    for (int i = 0; i < 5; ++i)
        words.w[i] = uint32_t{digest[4 * i]} << 24 | uint32_t{digest[4 * i + 1]} << 16 |
                     uint32_t{digest[4 * i + 2]} << 8 | digest[4 * i + 3];
    return words;
}

void PutWords(const Sha1Words& words, uint8_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(words.w[i / 4] >> (24 - 8 * (i % 4)));
}

void RunChains(Pbkdf2Path path, const Pbkdf2Chains& chains) {
    switch (path) {
#ifdef QB_PBKDF2_X86
    case Pbkdf2Path::lanesAvx2: RunChainsLanesAvx2(chains); return;
    case Pbkdf2Path::lanesAvx512: RunChainsLanesAvx512(chains); return;
    case Pbkdf2Path::shaExtensions: RunChainsShaExtensions(chains); return;
#endif
    default: RunChainsLanes(chains); return;
    }
}

}  // namespace

std::span<const Pbkdf2Path> Pbkdf2PathsBuilt() { return kBuilt; }

bool Pbkdf2PathRuns(Pbkdf2Path path) {
    if (std::find(kBuilt.begin(), kBuilt.end(), path) == kBuilt.end())
        return false;
#ifdef QB_PBKDF2_X86
    switch (path) {
    case Pbkdf2Path::lanes: return true;
    case Pbkdf2Path::lanesAvx2: return __builtin_cpu_supports("avx2");
    case Pbkdf2Path::lanesAvx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    case Pbkdf2Path::shaExtensions: return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    }
#endif
    return path == Pbkdf2Path::lanes;
}

const char* Pbkdf2PathName(Pbkdf2Path path) {
    switch (path) {
    case Pbkdf2Path::lanes: return "lanes";
    case Pbkdf2Path::lanesAvx2: return "lanes-avx2";
    case Pbkdf2Path::lanesAvx512: return "lanes-avx512";
    case Pbkdf2Path::shaExtensions: return "sha-extensions";
    }
    return "unknown";
}

Pbkdf2Path Pbkdf2FastestPath() {
    static const Pbkdf2Path fastest = [] {
        for (Pbkdf2Path path : {Pbkdf2Path::shaExtensions, Pbkdf2Path::lanesAvx512, Pbkdf2Path::lanesAvx2})
            if (Pbkdf2PathRuns(path))
                return path;
        return Pbkdf2Path::lanes;
    }();
    return fastest;
}

void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize) {
    Pbkdf2HmacSha1(Pbkdf2FastestPath(), password, salt, saltSize, iterations, out, outSize);
}

void Pbkdf2HmacSha1(Pbkdf2Path path, std::string_view password, const uint8_t* salt, size_t saltSize,
                    unsigned iterations, uint8_t* out, size_t outSize) {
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

    Sha1Words blocks[kChainsAtOnce];
    Pbkdf2Chains chains{StateWords(inner), StateWords(outer), blocks, 0, iterations > 0 ? iterations - 1 : 0};
    for (uint32_t index = 1; outSize > 0;) {
        // the first round of each block hashes the salt and the block's number: once a block, here
        chains.count = 0;
        for (; chains.count < kChainsAtOnce && chains.count * kDigest < outSize; ++chains.count, ++index) {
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
            blocks[chains.count] = DigestWords(u);
            OPENSSL_cleanse(u, sizeof u);
            OPENSSL_cleanse(&c, sizeof c);
        }
        RunChains(path, chains);
        for (size_t i = 0; i < chains.count; ++i) {
            const size_t n = std::min(outSize, kDigest);
            PutWords(blocks[i], out, n);
            out += n;
            outSize -= n;
        }
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(blocks, sizeof blocks);
    OPENSSL_cleanse(&chains, sizeof chains);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
}

}  // namespace platform::zip
