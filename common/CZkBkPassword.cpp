/*
 * Turns passwords into hexadecimal text and back with a key table that repeats along the password.
 * The overloads without a table pass in ScrambleKey::Current(), so text written under one table
 * reads correctly only while the same table is current. Unscramble is lenient and makes what it
 * can of odd or damaged text, while UnscrambleExactly refuses such text with an error. Both decode
 * through UnscrambleInto.
 */
#include "common/CZkBkPassword.h"

#include <algorithm>
#include <cstdio>
#include <string.h>

#include "common/ScrambleKey.h"

namespace {

uint8_t RotateLeft3(uint8_t b) {
    // The shift works on an int, and the cast drops the bits above the low eight: 0x41 becomes
    // 0x0A.
    return static_cast<uint8_t>(b << 3 | b >> 5);
}

uint8_t RotateRight3(uint8_t b) {
    return static_cast<uint8_t>(b >> 3 | b << 5);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A pair of digits read as a hexadecimal number: its leading digits count, the rest is ignored.
uint8_t PairValue(char high, char low) {
    // "4G" reads as 4, not 0x40, and "G4" reads as 0, which UnscrambleInto takes for the end of
    // the password.
    const int first = HexValue(high);
    if (first < 0)
        return 0;
    const int second = HexValue(low);
    return static_cast<uint8_t>(second < 0 ? first : first * 16 + second);
}

// The password read into `plain`, whose buffer is made large enough first: it never grows, so no
// copy of the password is left behind in a buffer given back.
void UnscrambleInto(const std::string& scrambled, std::span<const uint8_t> table, std::string& plain) {
    plain.clear();
    if (scrambled.empty() || table.empty())
        return;
    // The extra byte covers an odd digit count: 5 digits are padded to 6 and give 3 bytes, which
    // is 5 / 2 + 1.
    plain.reserve(scrambled.size() / 2 + 1);
    const std::string digits = scrambled.size() % 2 != 0 ? "0" + scrambled : scrambled;
    for (size_t i = 0; i < digits.size() / 2; ++i) {
        // Undoes Scramble in reverse order, the XOR before the rotation. With a table byte of
        // 0x0F, 'A' (0x41) is rotated to 0x0A and stored as "05"; back, 0x05 XOR 0x0F is 0x0A,
        // which rotates right to 0x41.
        const uint8_t value = RotateRight3(PairValue(digits[2 * i], digits[2 * i + 1]) ^ table[i % table.size()]);
        if (value == 0)
            break;
        plain += static_cast<char>(value);
    }
}

// Overwrites all of the text's buffer.
void WipeText(std::string& text) {
    // Growing the text to its capacity brings the bytes beyond its end into the wipe without a new
    // allocation. explicit_bzero is used because a plain memset before the clear could be
    // optimised away.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace

std::string CZkBkPassword::Scramble(const std::string& plain, std::span<const uint8_t> table) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string scrambled;
    if (table.empty())
        return scrambled;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint8_t value = RotateLeft3(static_cast<uint8_t>(plain[i])) ^ table[i % table.size()];
        scrambled += kDigits[value >> 4];
        scrambled += kDigits[value & 0x0F];
    }
    return scrambled;
}

std::string CZkBkPassword::Unscramble(const std::string& scrambled, std::span<const uint8_t> table) {
    std::string plain;
    UnscrambleInto(scrambled, table, plain);
    return plain;
}

platform::Result<platform::zip::ZipPassword> CZkBkPassword::UnscrambleExactly(const std::string& scrambled,
                                                                              std::span<const uint8_t> table) {
    if (table.empty())
        return platform::Error("", "", "la clave de cifrado del programa no está cargada");
    const bool digits = std::all_of(scrambled.begin(), scrambled.end(), [](char c) { return HexValue(c) >= 0; });
    // These checks must come before the decoding, which would pad an odd digit or read a bad one
    // as a number without reporting it.
    if (scrambled.empty() || scrambled.size() % 2 != 0 || !digits)
        return platform::Error("", "", "el password guardado está dañado");
    std::string plain;
    UnscrambleInto(scrambled, table, plain);
    // Each pair gives one byte unless a zero byte stops the decoding, so a shorter result shows an
    // early end: 8 digits that stop at the third pair give 2 bytes, and 2 * 2 is not 8. The length
    // is taken before the wipe empties the text.
    const bool whole = plain.size() * 2 == scrambled.size();
    platform::zip::ZipPassword held(plain);
    WipeText(plain);
    if (!whole)
        return platform::Error("", "", "el password guardado está dañado");
    return held;
}

platform::Result<platform::zip::ZipPassword> CZkBkPassword::UnscrambleExactly(const std::string& scrambled) {
    return UnscrambleExactly(scrambled, ScrambleKey::Current());
}

std::string CZkBkPassword::KeyCheck(std::span<const uint8_t> table) {
    // FNV-1a: a fingerprint, not a secret.
    uint32_t hash = 2166136261u;
    for (const uint8_t byte : table)
        hash = (hash ^ byte) * 16777619u;
    // Eight digits and the terminating zero. An empty table leaves the starting value and gives
    // 811C9DC5.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", hash);
    return text;
}

std::string CZkBkPassword::KeyCheck() {
    return KeyCheck(ScrambleKey::Current());
}

std::string CZkBkPassword::Scramble(const std::string& plain) {
    return Scramble(plain, ScrambleKey::Current());
}

std::string CZkBkPassword::Unscramble(const std::string& scrambled) {
    return Unscramble(scrambled, ScrambleKey::Current());
}
