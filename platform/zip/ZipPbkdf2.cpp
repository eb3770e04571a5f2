// The single-block SHA-1 interface (deprecated in OpenSSL 3 but kept) gives the padded key's two
// states, from which every round starts.
#include "platform/zip/ZipPbkdf2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string.h>

#include "platform/zip/CryptoLibrary.h"
#include "platform/zip/ZipPbkdf2Chains.h"

#ifdef QB_PBKDF2_X86
#include <cpuid.h>
#endif

namespace platform::zip {

namespace {

constexpr size_t kBlock = SHA_CBLOCK;        // 64
constexpr size_t kDigest = SHA_DIGEST_LENGTH;  // 20
// blocks handed to a path at once: AVX-512 runs 32 lanes as two vectors interleaved (more run
// slower, out of registers)
constexpr size_t kChainsAtOnce = 32;
constexpr size_t kAvx2Lanes = 8;

#ifdef QB_PBKDF2_X86
// Pbkdf2PathsBuilt hands out a span over this array, and Pbkdf2PathRuns refuses a path that is not
// in it before asking the processor anything.
constexpr std::array kBuilt = {Pbkdf2Path::lanes, Pbkdf2Path::lanesAvx2, Pbkdf2Path::lanesAvx512,
                               Pbkdf2Path::shaExtensions};
#else
constexpr std::array kBuilt = {Pbkdf2Path::lanes};
#endif

#ifdef QB_PBKDF2_X86
// Asked of the processor itself: not every compiler's __builtin_cpu_supports knows "sha".
bool HasShaExtensions() {
    unsigned a, b, c, d;
    // The call returns 0 when the processor has no leaf 7 and then leaves the registers unset, so
    // its result must be tested before b is read.
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29)) != 0;  // leaf 7, EBX bit 29
}
#endif

Sha1Words StateWords(const SHA_CTX& c) { return {{c.h0, c.h1, c.h2, c.h3, c.h4}}; }

// SHA-1 writes its words big-endian, so the first byte goes to the top: bytes 01 02 03 04 become
// 0x01020304 whatever the machine's own byte order.
Sha1Words DigestWords(const uint8_t digest[kDigest]) {
    Sha1Words words;
    for (int i = 0; i < 5; ++i)
        words.w[i] = uint32_t{digest[4 * i]} << 24 | uint32_t{digest[4 * i + 1]} << 16 |
                     uint32_t{digest[4 * i + 2]} << 8 | digest[4 * i + 3];
    return words;
}

// The inverse of DigestWords, cut at size bytes for an output that ends inside a block. Byte 5,
// for example, is word 1 shifted right by 24 - 8 * 1 = 16.
void PutWords(const Sha1Words& words, uint8_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(words.w[i / 4] >> (24 - 8 * (i % 4)));
}

// The caller must know that the processor runs the path: nothing is tested here, and an
// unsupported instruction would end the process.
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

// The padded key's two states, from which every round starts.
void KeyStates(const CryptoFunctions& crypto, std::string_view password, SHA_CTX& inner, SHA_CTX& outer) {
    // The zeros are part of the result: HMAC pads a short key with them to 64 bytes. A 65-byte
    // password is replaced by its 20-byte digest and followed by 44 zeros, while one of exactly 64
    // bytes is taken as it is.
    uint8_t key[kBlock] = {};
    if (password.size() > kBlock)
        crypto.SHA1(reinterpret_cast<const uint8_t*>(password.data()), password.size(), key);
    else
        std::memcpy(key, password.data(), password.size());
    uint8_t pad[kBlock];
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    crypto.SHA1_Init(&inner);
    // Exactly one whole block goes in, so nothing stays buffered in the context and h0 to h4 are
    // the complete state that StateWords later copies for the chains.
    crypto.SHA1_Update(&inner, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    crypto.SHA1_Init(&outer);
    crypto.SHA1_Update(&outer, pad, kBlock);
    // Either pad gives the key back by a xor with its constant, so both buffers are wiped.
    explicit_bzero(key, sizeof key);
    explicit_bzero(pad, sizeof pad);
}

// The first round of a block hashes the salt and the block's number (from 1): once a block, here.
Sha1Words FirstRound(const CryptoFunctions& crypto, const SHA_CTX& inner, const SHA_CTX& outer,
                     const uint8_t* salt, size_t saltSize, uint32_t index) {
    // PBKDF2 appends the block number as four big-endian bytes: block 1 is 00 00 00 01.
    const uint8_t counter[4] = {static_cast<uint8_t>(index >> 24), static_cast<uint8_t>(index >> 16),
                                static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
    uint8_t u[kDigest];
    // Works on a copy, since inner and outer must stay at the state after the pad for the blocks
    // still to come.
    SHA_CTX c = inner;
    crypto.SHA1_Update(&c, salt, saltSize);
    crypto.SHA1_Update(&c, counter, sizeof counter);
    crypto.SHA1_Final(u, &c);
    c = outer;
    crypto.SHA1_Update(&c, u, kDigest);
    crypto.SHA1_Final(u, &c);
    const Sha1Words words = DigestWords(u);
    explicit_bzero(u, sizeof u);
    explicit_bzero(&c, sizeof c);
    return words;
}

// Every output's blocks, in turn, form one list of chains, run kChainsAtOnce at a time.
void Derive(std::optional<Pbkdf2Path> path, std::string_view password, size_t count, const uint8_t* const* salts,
            size_t saltSize, unsigned iterations, uint8_t* const* outs, size_t outSize) {
    // The password is hashed into its two states once for the whole call, however many outputs
    // share it. Batches ignore the borders between outputs, so one output's blocks may fall into
    // two batches.
    const CryptoFunctions& crypto = Crypto();
    SHA_CTX inner, outer;
    KeyStates(crypto, password, inner, outer);
    // Rounded up: 66 bytes take (66 + 19) / 20 = 4 blocks. An outSize of 0 makes total 0, so the
    // loop that divides by perOutput does not run.
    const size_t perOutput = (outSize + kDigest - 1) / kDigest;
    const size_t total = count * perOutput;
    Sha1Words blocks[kChainsAtOnce];
    // FirstRound already did one iteration, so 1000 iterations leave 999 rounds; 0 is treated like
    // 1 instead of wrapping around.
    Pbkdf2Chains chains{StateWords(inner), StateWords(outer), blocks, 0, iterations > 0 ? iterations - 1 : 0};
    // The step is the count set inside the body: 10 outputs of 4 blocks are 40 chains, run as 32
    // and then 8.
    for (size_t first = 0; first < total; first += chains.count) {
        chains.count = std::min(kChainsAtOnce, total - first);
        for (size_t i = 0; i < chains.count; ++i) {
            // With 4 blocks an output, chain 33 is output 8, block 1, and is hashed with the
            // number 2.
            const size_t output = (first + i) / perOutput, block = (first + i) % perOutput;
            blocks[i] = FirstRound(crypto, inner, outer, salts[output], saltSize, static_cast<uint32_t>(block + 1));
        }
        // Without a fixed path the choice is made anew for each batch, as a short last one may run
        // faster on another path.
        RunChains(path ? *path : Pbkdf2FastestPath(chains.count), chains);
        for (size_t i = 0; i < chains.count; ++i) {
            const size_t output = (first + i) / perOutput, block = (first + i) % perOutput;
            // The last block may be cut: for 66 bytes, block 3 starts at 60 and gives 6 bytes.
            PutWords(blocks[i], outs[output] + block * kDigest, std::min(kDigest, outSize - block * kDigest));
        }
    }
    // The blocks still hold derived key bytes, and the states could stand in for the password in
    // computing further HMACs, so all are wiped.
    explicit_bzero(blocks, sizeof blocks);
    explicit_bzero(&chains, sizeof chains);
    explicit_bzero(&inner, sizeof inner);
    explicit_bzero(&outer, sizeof outer);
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
    // The kernel is compiled for both features: VL brings the AVX-512 instructions to the 128 and
    // 256-bit vectors used for small batches.
    case Pbkdf2Path::lanesAvx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    // The SHA path also extracts its words with an SSE4.1 instruction, so the SHA bit alone is not
    // enough.
    case Pbkdf2Path::shaExtensions: return HasShaExtensions() && __builtin_cpu_supports("sse4.1");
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

Pbkdf2Path Pbkdf2FastestPath(size_t blocks) {
    struct Has {
        bool sha = Pbkdf2PathRuns(Pbkdf2Path::shaExtensions);
        bool avx512 = Pbkdf2PathRuns(Pbkdf2Path::lanesAvx512);
        bool avx2 = Pbkdf2PathRuns(Pbkdf2Path::lanesAvx2);
    };
    // Filled on the first call and kept, so later batches don't query the processor again; the
    // language makes this initialisation safe between threads.
    static const Has has;
    // From eight blocks on AVX-512's lanes outrun the SHA extensions' interleaved compressions,
    // 3.5 times over at 32 blocks (zipbench keys --path all shows it)
    if (has.avx512 && blocks >= 8)
        return Pbkdf2Path::lanesAvx512;
    // Reached with AVX-512 present only for fewer than eight blocks, such as the four of a single
    // 66-byte output.
    if (has.sha)
        return Pbkdf2Path::shaExtensions;
    if (has.avx512)
        return Pbkdf2Path::lanesAvx512;
    return has.avx2 ? Pbkdf2Path::lanesAvx2 : Pbkdf2Path::lanes;
}

size_t Pbkdf2OutputsAtOnce(size_t outSize) {
    // At least 1, so that an outSize of 0 does not divide by zero below.
    const size_t blocks = std::max<size_t>(1, (outSize + kDigest - 1) / kDigest);
    size_t lanes = 0;
    switch (Pbkdf2FastestPath(kChainsAtOnce)) {
    case Pbkdf2Path::lanesAvx512: lanes = kChainsAtOnce; break;
    case Pbkdf2Path::lanesAvx2: lanes = kAvx2Lanes; break;
    default: break;
    }
    // For 66 bytes, 4 blocks, this gives 32 / 4 = 8 outputs on AVX-512 and 8 / 4 = 2 on AVX2. The
    // other paths leave lanes at 0 and an output wider than the lanes divides to 0; both become 1.
    return std::max<size_t>(1, lanes / blocks);
}

void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize) {
    Derive(std::nullopt, password, 1, &salt, saltSize, iterations, &out, outSize);
}

void Pbkdf2HmacSha1Many(std::string_view password, size_t count, const uint8_t* const* salts, size_t saltSize,
                        unsigned iterations, uint8_t* const* outs, size_t outSize) {
    Derive(std::nullopt, password, count, salts, saltSize, iterations, outs, outSize);
}

void Pbkdf2HmacSha1On(Pbkdf2Path path, std::string_view password, size_t count, const uint8_t* const* salts,
                      size_t saltSize, unsigned iterations, uint8_t* const* outs, size_t outSize) {
    // The given path serves all batches, short ones too, and is not checked against the processor.
    Derive(path, password, count, salts, saltSize, iterations, outs, outSize);
}

}  // namespace platform::zip
