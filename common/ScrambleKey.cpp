/*
 * Keeps one process-wide scramble table in step with a key file of hexadecimal digits. Load drives
 * the rest: it either writes the default table to a new file or reads the existing one, and hands
 * the result to SetCurrent. ReadKeyFile and WriteKeyFile only convert between file and bytes and
 * leave the shared table alone. Current and SetCurrent reach that table under one mutex.
 */
#include "common/ScrambleKey.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"

namespace {

// In bytes, so a key file may hold at most 8192 digits.
constexpr size_t kMaxTableLength = 4096;
constexpr platform::FileMode kKeyFileMode = 0600;

// The program's default table; any values serve, as long as writer and reader share them.
constexpr uint8_t kDefaultTable[128] = {
    0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF4, 0x61, 0x9D, 0x3C, 0xA7, 0x05, 0xD8, 0x7F, 0x42, 0xB6, 0x19,
    0xE1, 0x6C, 0x93, 0x28, 0xCF, 0x54, 0x0A, 0xBD, 0x76, 0x3F, 0xE8, 0x81, 0x1D, 0xA2, 0x67, 0xFB,
    0x4E, 0x95, 0x30, 0xDC, 0x6B, 0x12, 0xC9, 0x87, 0xF0, 0x2D, 0x58, 0xB3, 0x0E, 0x79, 0xA4, 0x46,
    0xD1, 0x8B, 0x35, 0xEE, 0x63, 0x1A, 0xBF, 0x72, 0x09, 0xC6, 0x9F, 0x24, 0x5D, 0xE3, 0x80, 0x3B,
    0xAA, 0x15, 0x6E, 0xD4, 0x27, 0xF9, 0x90, 0x4B, 0xB1, 0x7C, 0x03, 0xE6, 0x38, 0x8D, 0x52, 0xCB,
    0x1F, 0xA9, 0x64, 0xDF, 0x06, 0x97, 0x4D, 0xF2, 0x2A, 0xBE, 0x71, 0x0C, 0xD6, 0x59, 0x83, 0x3E,
    0xE5, 0x10, 0x9A, 0x47, 0xCD, 0x22, 0x7B, 0xB8, 0x55, 0xEA, 0x8F, 0x31, 0x6A, 0xD3, 0x04, 0xA1,
    0x7E, 0x29, 0xC4, 0x96, 0x0F, 0xBB, 0x68, 0xF6, 0x33, 0x8A, 0xDD, 0x44, 0x1B, 0xAE, 0x75, 0xC0,
};

std::mutex g_mutex;
// Guarded by g_mutex; empty means that no table is loaded.
std::vector<uint8_t> g_table;

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::span<const uint8_t> ScrambleKey::DefaultTable() {
    return kDefaultTable;
}

platform::Result<std::vector<uint8_t>> ScrambleKey::ReadKeyFile(const std::string& path) {
    const platform::Result<std::string> content = platform::ReadWholeFile(path);
    if (!content)
        return content.GetError();
    std::string digits;
    for (char c : *content) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // Skipping a stray character instead would shift every later digit pair and yield a
        // different table without any sign of it.
        if (!IsHexDigit(c))
            return platform::Error("", path, platform::ErrorReason::KeyFileNotDigits);
        digits += c;
    }
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() / 2 > kMaxTableLength)
        return platform::Error("", path, platform::ErrorReason::KeyFileLength);
    std::vector<uint8_t> table;
    for (size_t i = 0; i < digits.size(); i += 2) {
        uint8_t value = 0;
        // Cannot fail, since both characters were checked above: "5A" gives 90.
        std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        table.push_back(value);
    }
    return table;
}

// The table must hold 1 to 4096 bytes; the length is not checked here, but ReadKeyFile refuses a
// file outside that range.
platform::Status ScrambleKey::WriteKeyFile(const std::string& path, std::span<const uint8_t> table) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        text += kDigits[table[i] >> 4];
        text += kDigits[table[i] & 0x0F];
        // Breaks the line after 32 bytes (64 digits) and after the last byte, so the 128-byte
        // default table fills four lines.
        if (i % 32 == 31 || i + 1 == table.size())
            text += '\n';
    }
    return platform::WriteFileAtomic(path, text, kKeyFileMode);
}

platform::Status ScrambleKey::Load(const std::string& programHome) {
    const std::string path = programHome + "/" + kFileName;
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path);
    // Only a missing file leads to the default table. Any other query error goes on to
    // ReadKeyFile, so an existing key file is not replaced.
    if (!info && info.GetError().SystemCode() == ENOENT) {
        std::vector<uint8_t> table(kDefaultTable, kDefaultTable + sizeof kDefaultTable);
        platform::Status written = WriteKeyFile(path, table);
        // Must follow WriteKeyFile, because the move empties the local table.
        SetCurrent(std::move(table));
        return written;
    }
    platform::Result<std::vector<uint8_t>> table = ReadKeyFile(path);
    // A failed read also drops a table loaded earlier.
    SetCurrent(table ? std::move(table).Value() : std::vector<uint8_t>());
    return table ? platform::Status() : platform::Status(table.GetError());
}

std::vector<uint8_t> ScrambleKey::Current() {
    std::lock_guard guard(g_mutex);
    // The copy is made under the lock, so the caller can go on using it while another thread sets
    // a new table.
    return g_table;
}

void ScrambleKey::SetCurrent(std::vector<uint8_t> table) {
    std::lock_guard guard(g_mutex);
    g_table = std::move(table);
}
