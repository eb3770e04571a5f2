// PBKDF2 rounds as SIMD lanes, one output block a lane: every lane hashes under the same password,
// so the two HMAC states are the same in all of them and only the messages differ. One kernel,
// written with the compiler's vector types, is inlined into a function per instruction set, which
// is called only where the processor has that set (ZipPbkdf2.cpp asks it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/zip/ZipPbkdf2Chains.h"

namespace platform::zip {

namespace {

template <int Lanes>
struct LaneVector {
    typedef uint32_t Type __attribute__((vector_size(4 * Lanes)));
};

// The rotations are macros, not functions: a function taking a wide vector by value is a change of
// calling convention the compiler warns about in code built for the base instruction set.
#define QB_ROTL(x, n) (((x) << (n)) | ((x) >> (32 - (n))))

// One SHA-1 compression of a 20-byte message (the hash of an HMAC round) from a fixed state:
// message in m, the new state out in m.
template <class V>
[[gnu::always_inline]] inline void LaneCompress(const Sha1Words& state, V (&m)[5]) {
    V w[16];
    for (int i = 0; i < 5; ++i)
        w[i] = m[i];
    // the padding of a 20-byte message after the 64-byte key block: 0x80, zeros, 84 * 8 bits
    w[5] = V{} + 0x80000000u;
    for (int i = 6; i < 15; ++i)
        w[i] = V{};
    w[15] = V{} + uint32_t{(64 + 20) * 8};
    V a = V{} + state.w[0], b = V{} + state.w[1], c = V{} + state.w[2], d = V{} + state.w[3], e = V{} + state.w[4];
#pragma GCC unroll 80
    for (int t = 0; t < 80; ++t) {
        if (t >= 16) {
            const V x = w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15];
            w[t & 15] = QB_ROTL(x, 1);
        }
        V f;
        uint32_t k;
        if (t < 20) {
            f = d ^ (b & (c ^ d));
            k = 0x5a827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1u;
        } else if (t < 60) {
            f = (b & c) | (d & (b | c));
            k = 0x8f1bbcdcu;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6u;
        }
        const V next = QB_ROTL(a, 5) + f + e + k + w[t & 15];
        e = d;
        d = c;
        c = QB_ROTL(b, 30);
        b = a;
        a = next;
    }
    m[0] = a + state.w[0];
    m[1] = b + state.w[1];
    m[2] = c + state.w[2];
    m[3] = d + state.w[3];
    m[4] = e + state.w[4];
}

#undef QB_ROTL

// The blocks from first on, at most Lanes of them; lanes left over repeat the last block.
template <int Lanes>
[[gnu::always_inline]] inline void LaneGroup(const Pbkdf2Chains& chains, size_t first) {
    using V = typename LaneVector<Lanes>::Type;
    const size_t count = std::min<size_t>(Lanes, chains.count - first);
    V u[5], sum[5];
    for (int i = 0; i < 5; ++i) {
        uint32_t words[Lanes];
        for (int lane = 0; lane < Lanes; ++lane)
            words[lane] = chains.blocks[first + std::min<size_t>(lane, count - 1)].w[i];
        std::memcpy(&u[i], words, sizeof words);
        sum[i] = u[i];
    }
    for (unsigned round = 0; round < chains.rounds; ++round) {
        LaneCompress(chains.inner, u);
        LaneCompress(chains.outer, u);
        for (int i = 0; i < 5; ++i)
            sum[i] ^= u[i];
    }
    for (size_t lane = 0; lane < count; ++lane)
        for (int i = 0; i < 5; ++i)
            chains.blocks[first + lane].w[i] = sum[i][lane];
    for (int i = 0; i < 5; ++i)
        u[i] = sum[i] = V{};
}

template <int Lanes>
[[gnu::always_inline]] inline void LaneGroups(const Pbkdf2Chains& chains) {
    for (size_t first = 0; first < chains.count; first += Lanes)
        LaneGroup<Lanes>(chains, first);
}

}  // namespace

// SSE2 on x86-64, whatever the target gives elsewhere.
void RunChainsLanes(const Pbkdf2Chains& chains) { LaneGroups<4>(chains); }

#ifdef QB_PBKDF2_X86

// Wider vectors pay only with more blocks than the narrow ones hold (several keys' blocks: an
// AES-256 key alone has four); the narrow ones still gain the newer encodings. Two vectors of
// AVX2 side by side gain nothing: its rounds are bound by the instructions' count.
__attribute__((target("avx2"))) void RunChainsLanesAvx2(const Pbkdf2Chains& chains) {
    if (chains.count > 4)
        LaneGroups<8>(chains);
    else
        LaneGroups<4>(chains);
}

// AVX-512's rotation and three-input logic instructions shorten every round, also on 128 bits;
// 32 lanes are two vectors whose rounds interleave.
__attribute__((target("avx512f,avx512vl"))) void RunChainsLanesAvx512(const Pbkdf2Chains& chains) {
    if (chains.count > 16)
        LaneGroups<32>(chains);
    else if (chains.count > 8)
        LaneGroups<16>(chains);
    else if (chains.count > 4)
        LaneGroups<8>(chains);
    else
        LaneGroups<4>(chains);
}

#endif

}  // namespace platform::zip
