#pragma once
// PBKDF2 with HMAC-SHA1, as WinZip AES derives its keys.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::zip {

// How the rounds run. Each 20-byte block of an output is a chain of its own (an AES-256 key takes
// four), so the chains run side by side: as SIMD lanes, one chain a lane, with the base instruction
// set (SSE2 on x86-64), AVX2 or AVX-512; or as the SHA extensions' compressions interleaved, so
// that one chain's latencies are spent on the others. The lanes of AVX2 and AVX-512 are filled only
// by the blocks of several outputs, derived together.
enum class Pbkdf2Path { lanes, lanesAvx2, lanesAvx512, shaExtensions };

// The paths this build holds, and whether this processor runs one.
std::span<const Pbkdf2Path> Pbkdf2PathsBuilt();
bool Pbkdf2PathRuns(Pbkdf2Path path);
const char* Pbkdf2PathName(Pbkdf2Path path);
// The fastest path this processor runs for this many blocks at once.
Pbkdf2Path Pbkdf2FastestPath(size_t blocks);
// How many outputs of outSize bytes to derive together so that the fastest path runs full: 1
// where deriving them together gains nothing.
size_t Pbkdf2OutputsAtOnce(size_t outSize);

void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize);
// count outputs under one password, output i from salts[i] into outs[i], on the fastest path.
void Pbkdf2HmacSha1Many(std::string_view password, size_t count, const uint8_t* const* salts, size_t saltSize,
                        unsigned iterations, uint8_t* const* outs, size_t outSize);
// The same on this path, which the processor must run (for the tests and the benchmark).
void Pbkdf2HmacSha1On(Pbkdf2Path path, std::string_view password, size_t count, const uint8_t* const* salts,
                      size_t saltSize, unsigned iterations, uint8_t* const* outs, size_t outSize);

}  // namespace platform::zip
