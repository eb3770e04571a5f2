#pragma once
// A stored password in scrambled form: either empty or upper-case hexadecimal digits, two per
// password byte. Each byte b at position i is stored as rotl3(b) XOR table[i mod table length];
// the table is the setting of ScrambleKey. Without a table passwords store and read as empty.
//
// Files that hold a scrambled password are written with kPasswordFileMode. Neither form of a
// password is ever logged.

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/FileSystem.h"

class CZkBkPassword {
public:
    static constexpr platform::FileMode kPasswordFileMode = 0600;

    void SetPassword(const std::string& plain) { m_scrambled = Scramble(plain); }
    std::string GetPassword() const { return Unscramble(m_scrambled); }

    // The stored (scrambled) text, as settings files hold it.
    const std::string& GetScrambled() const { return m_scrambled; }
    void SetScrambled(const std::string& scrambled) { m_scrambled = scrambled; }

    // With the current table of ScrambleKey; shared by every holder of a stored password.
    static std::string Scramble(const std::string& plain);
    static std::string Unscramble(const std::string& scrambled);

    static std::string Scramble(const std::string& plain, std::span<const uint8_t> table);
    // An odd number of digits reads with a "0" in front; the password ends at the first pair
    // that gives the byte 0.
    static std::string Unscramble(const std::string& scrambled, std::span<const uint8_t> table);

    bool operator==(const CZkBkPassword&) const = default;

private:
    std::string m_scrambled;
};
