#pragma once
// PBKDF2 with HMAC-SHA1, as WinZip AES derives its keys.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::zip {

// How the rounds run. Each 20-byte block of the output is a chain of its own (AES-256 keys take
// four), so the chains run side by side: as SIMD lanes, one chain a lane, with the base instruction
// set (SSE2 on x86-64) or with AVX2 or AVX-512; or as the SHA extensions' compressions interleaved,
// so that one chain's latencies are spent on the others.
enum class Pbkdf2Path { lanes, lanesAvx2, lanesAvx512, shaExtensions };

// The paths this build holds, and whether this processor runs one.
std::span<const Pbkdf2Path> Pbkdf2PathsBuilt();
bool Pbkdf2PathRuns(Pbkdf2Path path);
const char* Pbkdf2PathName(Pbkdf2Path path);
// The fastest path this processor runs, the one taken without a path.
Pbkdf2Path Pbkdf2FastestPath();

void Pbkdf2HmacSha1(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                    uint8_t* out, size_t outSize);
// On this path, which the processor must run (for the tests and the benchmark).
void Pbkdf2HmacSha1(Pbkdf2Path path, std::string_view password, const uint8_t* salt, size_t saltSize,
                    unsigned iterations, uint8_t* out, size_t outSize);

}  // namespace platform::zip
