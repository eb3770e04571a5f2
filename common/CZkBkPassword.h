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

#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/ZipPassword.h"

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

    // The password only when the text is exactly what Scramble gives with this table: an even
    // number of hexadecimal digits, no pair read as the end. A text damaged or scrambled with
    // another table would otherwise give a password nobody chose. The password is held where it
    // is wiped when it goes, and no other copy of it is left behind.
    static platform::Result<platform::zip::ZipPassword> UnscrambleExactly(const std::string& scrambled,
                                                                          std::span<const uint8_t> table);
    static platform::Result<platform::zip::ZipPassword> UnscrambleExactly(const std::string& scrambled);

    // A short fingerprint of a scramble table (eight hexadecimal digits), stored beside a password
    // so that reading it with another table is told from reading it right. It says nothing of the
    // password.
    static std::string KeyCheck(std::span<const uint8_t> table);
    static std::string KeyCheck();

    bool operator==(const CZkBkPassword&) const = default;

private:
    std::string m_scrambled;
};
