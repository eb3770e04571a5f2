#pragma once
// The table that scrambles the passwords the program stores (Pwd.dat, the mail password). It is a
// setting: the key file QuentoBackup.key in the program home, created with the program's default
// table (mode 0600) when missing, so an installation can change its table without a new program.
//
// Key file format: the table bytes as hexadecimal digits, two per byte (1 to 4096 bytes); blanks
// and line ends between digits are ignored.
//
// The table loaded last serves every password of the process; before a table is loaded there is
// none, and passwords are stored and read back as empty texts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Error.h"

class ScrambleKey {
public:
    static constexpr const char* kFileName = "QuentoBackup.key";

    static std::span<const uint8_t> DefaultTable();

    // Loads the key file of the program home into the current table, creating the file with the
    // default table when it is missing. When it cannot be created the default table is still used
    // and the failure returned; a key file that cannot be read or is not a table leaves no table at
    // all (a failure): guessing would scramble passwords no other process could read.
    static platform::Status Load(const std::string& programHome);

    static platform::Result<std::vector<uint8_t>> ReadKeyFile(const std::string& path);
    static platform::Status WriteKeyFile(const std::string& path, std::span<const uint8_t> table);

    // A copy of the current table; empty when none is loaded.
    static std::vector<uint8_t> Current();
    static void SetCurrent(std::vector<uint8_t> table);
};
