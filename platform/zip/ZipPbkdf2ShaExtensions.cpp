// PBKDF2 rounds with the SHA extensions. Each compression is a chain of twenty four-round
// instructions, each waiting for the one before: one block alone leaves the unit idle most of the
// time, so the blocks' compressions run interleaved, step by step. Called only where the processor
// has the extensions (ZipPbkdf2.cpp asks it).

#include "platform/zip/ZipPbkdf2Chains.h"

#ifdef QB_PBKDF2_X86

#include <immintrin.h>
#include <utility>

#define QB_SHA_TARGET __attribute__((target("sha,sse4.1")))
#define QB_SHA_INLINE [[gnu::always_inline]] inline QB_SHA_TARGET

namespace platform::zip {

namespace {

// Registers as the instructions take them: A B C D with A in the top lane, E in the top lane of
// its own; a message block as four registers of four words, the first word in the top lane.
template <int N>
struct ShaInterleaved {
    __m128i abcd[N];
    __m128i e[N];
};

// Rounds 4g to 4g+3 of every chain. The message schedule runs three groups ahead of its use, as
// the instructions are meant to be used; m holds the sixteen words in flight.
template <int N, int G>
QB_SHA_INLINE void ShaFourRounds(__m128i (&abcd)[N], __m128i (&e0)[N], __m128i (&e1)[N], __m128i (&m)[N][4]) {
    constexpr int f = G / 5;
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        __m128i& current = G % 2 == 0 ? e0[k] : e1[k];
        __m128i& other = G % 2 == 0 ? e1[k] : e0[k];
        if constexpr (G == 0)
            current = _mm_add_epi32(current, m[k][0]);
        else
            current = _mm_sha1nexte_epu32(current, m[k][G % 4]);
        other = abcd[k];
        if constexpr (G >= 3 && G <= 18)
            m[k][(G + 1) % 4] = _mm_sha1msg2_epu32(m[k][(G + 1) % 4], m[k][G % 4]);
        abcd[k] = _mm_sha1rnds4_epu32(abcd[k], current, f);
        if constexpr (G >= 1 && G <= 16)
            m[k][(G + 3) % 4] = _mm_sha1msg1_epu32(m[k][(G + 3) % 4], m[k][G % 4]);
        if constexpr (G >= 2 && G <= 17)
            m[k][(G + 2) % 4] = _mm_xor_si128(m[k][(G + 2) % 4], m[k][G % 4]);
    }
}

template <int N, int... G>
QB_SHA_INLINE void ShaEightyRounds(__m128i (&abcd)[N], __m128i (&e0)[N], __m128i (&e1)[N], __m128i (&m)[N][4],
                                std::integer_sequence<int, G...>) {
    (ShaFourRounds<N, G>(abcd, e0, e1, m), ...);
}

// One compression of every chain's 20-byte message (its state: the previous hash) from the fixed
// state; the new state left in place of the message.
template <int N>
QB_SHA_INLINE void ShaCompress(__m128i stateAbcd, __m128i stateE, ShaInterleaved<N>& x) {
    // the padding of a 20-byte message after the 64-byte key block: 0x80, zeros, 84 * 8 bits
    const __m128i afterE = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
    const __m128i length = _mm_set_epi32(0, 0, 0, (64 + 20) * 8);
    __m128i m[N][4], e0[N], e1[N], abcd[N];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        m[k][0] = x.abcd[k];
        m[k][1] = _mm_or_si128(x.e[k], afterE);  // E's lower lanes are zero
        m[k][2] = _mm_setzero_si128();
        m[k][3] = length;
        abcd[k] = stateAbcd;
        e0[k] = stateE;
        e1[k] = _mm_setzero_si128();
    }
    ShaEightyRounds<N>(abcd, e0, e1, m, std::make_integer_sequence<int, 20>());
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        // after the last group E is in e0 as the four-round instructions leave it; the sum with the
        // state keeps the state's zero lower lanes
        x.e[k] = _mm_sha1nexte_epu32(e0[k], stateE);
        x.abcd[k] = _mm_add_epi32(abcd[k], stateAbcd);
    }
}

QB_SHA_INLINE __m128i ShaAbcdOf(const Sha1Words& s) {
    return _mm_set_epi32(static_cast<int>(s.w[0]), static_cast<int>(s.w[1]), static_cast<int>(s.w[2]),
                         static_cast<int>(s.w[3]));
}

QB_SHA_INLINE __m128i ShaEOf(const Sha1Words& s) { return _mm_set_epi32(static_cast<int>(s.w[4]), 0, 0, 0); }

template <int N>
QB_SHA_TARGET void ShaGroup(const Pbkdf2Chains& chains, Sha1Words* blocks) {
    const __m128i innerAbcd = ShaAbcdOf(chains.inner), innerE = ShaEOf(chains.inner);
    const __m128i outerAbcd = ShaAbcdOf(chains.outer), outerE = ShaEOf(chains.outer);
    ShaInterleaved<N> u, sum;
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        u.abcd[k] = sum.abcd[k] = ShaAbcdOf(blocks[k]);
        u.e[k] = sum.e[k] = ShaEOf(blocks[k]);
    }
    for (unsigned round = 0; round < chains.rounds; ++round) {
        ShaCompress<N>(innerAbcd, innerE, u);
        ShaCompress<N>(outerAbcd, outerE, u);
    #pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
            sum.abcd[k] = _mm_xor_si128(sum.abcd[k], u.abcd[k]);
            sum.e[k] = _mm_xor_si128(sum.e[k], u.e[k]);
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        blocks[k].w[0] = static_cast<uint32_t>(_mm_extract_epi32(sum.abcd[k], 3));
        blocks[k].w[1] = static_cast<uint32_t>(_mm_extract_epi32(sum.abcd[k], 2));
        blocks[k].w[2] = static_cast<uint32_t>(_mm_extract_epi32(sum.abcd[k], 1));
        blocks[k].w[3] = static_cast<uint32_t>(_mm_extract_epi32(sum.abcd[k], 0));
        blocks[k].w[4] = static_cast<uint32_t>(_mm_extract_epi32(sum.e[k], 3));
    }
}

}  // namespace

QB_SHA_TARGET void RunChainsShaExtensions(const Pbkdf2Chains& chains) {
    size_t done = 0;
    for (; chains.count - done >= 4; done += 4)
        ShaGroup<4>(chains, chains.blocks + done);
    switch (chains.count - done) {
    case 3: ShaGroup<3>(chains, chains.blocks + done); break;
    case 2: ShaGroup<2>(chains, chains.blocks + done); break;
    case 1: ShaGroup<1>(chains, chains.blocks + done); break;
    default: break;
    }
}

}  // namespace platform::zip

#undef QB_SHA_INLINE
#undef QB_SHA_TARGET

#endif
