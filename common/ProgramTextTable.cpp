/*
 * Reads numbered texts out of enciphered tables built into the program. A table holds a count, one
 * end offset per text and then the texts; DecipherBlock XORs its bytes with a repeating key.
 * ReadTextTableEntry checks the count and the offsets before it deciphers a text, ReadTextTable
 * turns a failure into an empty text, and GetProgramText applies this to the program's own table.
 * FillProgramText then puts values in place of the conversions in such a text.
 */
#include "common/ProgramTextTable.h"

#include "ProgramTextData.inc"

namespace common {

namespace {

constexpr size_t kCountKeyPosition = 20;
constexpr size_t kMaxTextLength = 4096;

// The 32-bit header field at offset, whose zero bytes are stored unenciphered.
uint32_t HeaderField(std::span<const uint8_t> table, std::span<const uint8_t> key, size_t offset) {
    uint8_t plain[4];
    DecipherBlock(plain, table.data() + offset, 4, key.data(), key.size(), offset + kCountKeyPosition, false);
    return uint32_t{plain[0]} | uint32_t{plain[1]} << 8 | uint32_t{plain[2]} << 16 | uint32_t{plain[3]} << 24;
}

}  // namespace

void DecipherBlock(uint8_t* out, const uint8_t* in, size_t length, const uint8_t* key, size_t keyLength,
                   size_t start, bool allBytes) {
    for (size_t i = 0; i < length; ++i) {
        // In header fields a zero byte stands for itself and must not be combined with the key;
        // texts use the key on every byte.
        if (!allBytes && in[i] == 0)
            out[i] = 0;
        else
            out[i] = in[i] ^ key[(start + i) % keyLength];
    }
}

std::span<const uint8_t> GetProgramKeyStream() {
    return kProgramKeyStream;
}

int GetTextTableCount(std::span<const uint8_t> table, std::span<const uint8_t> key) {
    if (key.empty() || table.size() < 4)
        return -1;
    const uint32_t count = HeaderField(table, key, 0);
    // A count that does not fit an int becomes -1, so no entry number gets past the n >= count
    // test.
    return count > 0x7FFFFFFFu ? -1 : static_cast<int>(count);
}

bool ReadTextTableEntry(std::span<const uint8_t> table, std::span<const uint8_t> key, int n, std::string& text) {
    text.clear();
    const int count = GetTextTableCount(table, key);
    if (n < 0 || n >= count)
        return false;
    const size_t textArea = 4 + 4 * static_cast<size_t>(count);
    // Tested before the offsets are read, because HeaderField checks no bounds.
    if (textArea > table.size())
        return false;
    const size_t index = static_cast<size_t>(n);
    // Only ends are stored: entry 2 begins where entry 1 ends, the field at 8, and ends at the
    // field at 12.
    const uint32_t begin = index == 0 ? 0 : HeaderField(table, key, 4 * index);
    const uint32_t end = HeaderField(table, key, 4 * index + 4);
    if (end < begin || end - begin > kMaxTextLength || textArea + end > table.size())
        return false;
    text.resize(end - begin);
    // Each text starts again at key position 0, whatever its place in the table.
    DecipherBlock(reinterpret_cast<uint8_t*>(text.data()), table.data() + textArea + begin, text.size(), key.data(),
                  key.size(), 0, true);
    return true;
}

std::string ReadTextTable(std::span<const uint8_t> table, std::span<const uint8_t> key, int n) {
    std::string text;
    ReadTextTableEntry(table, key, n, text);
    return text;
}

std::span<const uint8_t> LoadBinResource(int id) {
    switch (id) {
    case 130: return kProgramKeyStream;
    case 377: return kKitErrorTextTable;
    case 378: return kShadowCopyErrorTextTable;
    default: return {};
    }
}

void GetProgramText(int n, std::string& text) {
    text = ReadTextTable(kProgramTextTable, kProgramKeyStream, n);
}

std::string GetProgramText(int n) {
    return ReadTextTable(kProgramTextTable, kProgramKeyStream, n);
}

std::string FillProgramText(int n, std::initializer_list<std::string> values) {
    const std::string format = GetProgramText(n);
    std::string text;
    auto value = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // Flags and width are skipped, not applied: "%5d of %s" with "3" and "9" gives "3 of 9".
        const size_t end = format.find_first_of("diouxXeEfFgGaAcsp", i + 1);
        if (end == std::string::npos) {
            text.append(format, i, std::string::npos);
            break;
        }
        // With too few values the conversion vanishes from the text; surplus values are ignored.
        if (value != values.end())
            text += *value++;
        i = end;
    }
    return text;
}

}  // namespace common
