#pragma once
// The rounds of PBKDF2-HMAC-SHA1 after the first, for several output blocks at once: what each
// path of ZipPbkdf2.h implements.

#include <cstddef>
#include <cstdint>

namespace platform::zip {

// A SHA-1 state, or a 20-byte message as the hash reads it: five big-endian words.
struct Sha1Words {
    uint32_t w[5];
};

struct Pbkdf2Chains {
    Sha1Words inner;    // the state after the block of the key xor 0x36
    Sha1Words outer;    // the state after the block of the key xor 0x5c
    Sha1Words* blocks;  // each U1 in, its U1 ^ U2 ^ ... out
    size_t count;
    unsigned rounds;  // the iterations after the first
};

void RunChainsLanes(const Pbkdf2Chains& chains);
#if defined(__x86_64__) || defined(__i386__)
#define QB_PBKDF2_X86 1
void RunChainsLanesAvx2(const Pbkdf2Chains& chains);
void RunChainsLanesAvx512(const Pbkdf2Chains& chains);
void RunChainsShaExtensions(const Pbkdf2Chains& chains);
#endif

}  // namespace platform::zip
