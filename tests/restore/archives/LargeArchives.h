/*
 * Builds the headers of a two-entry archive in memory as three byte strings, then writes them to
 * disk around a gap as long as the big entry. Each string must be finished before the next one
 * starts, because the offsets stored later are taken from the lengths of the earlier ones. The
 * other half runs `7z` on an archive and parses the totals out of its printed listing.
 */
#pragma once
// An archive whose sums pass 32 bits, cheaply: a ZIP64 archive with a stored entry of several
// gigabytes whose data is a hole in a sparse file (only its headers take space). Also what `7z l`
// says of an archive, to compare with.

#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/RunProgram.h"

namespace testsupport {

namespace zip64 {

// Appends the low `bytes` bytes of the value, lowest first, as ZIP stores numbers: 0x04034b50 in 4
// bytes becomes 50 4B 03 04. Higher bits are dropped silently, so the width must fit the value.
inline void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace zip64

// "small.txt" (stored, with its text) followed by "huge.bin", `hugeSize` zero bytes stored in a
// hole. The huge entry's CRC is not that of its bytes: listings never read them.
inline bool WriteSparseZip64(const std::string& path, uint64_t hugeSize, const std::string& smallText = "hello") {
    using zip64::Put;
    const std::string smallName = "small.txt";
    const std::string hugeName = "huge.bin";
    const uint32_t smallCrc = zip64::Crc32(smallText);
    const uint16_t dosTime = 0x6000, dosDate = 0x5B8D;  // 2025-12-13 12:00

    std::string head;
    Put(head, 0x04034b50, 4); Put(head, 20, 2); Put(head, 0, 2); Put(head, 0, 2);
    Put(head, dosTime, 2); Put(head, dosDate, 2); Put(head, smallCrc, 4);
    Put(head, smallText.size(), 4); Put(head, smallText.size(), 4);
    Put(head, smallName.size(), 2); Put(head, 0, 2);
    head += smallName + smallText;
    // With the default text this is 30 header bytes + 9 of name + 5 of text = 44.
    const uint64_t hugeOffset = head.size();
    Put(head, 0x04034b50, 4); Put(head, 45, 2); Put(head, 0, 2); Put(head, 0, 2);
    Put(head, dosTime, 2); Put(head, dosDate, 2); Put(head, 0, 4);
    // All ones in both 32-bit sizes sends the reader to the ZIP64 extra field for the real ones.
    Put(head, 0xFFFFFFFF, 4); Put(head, 0xFFFFFFFF, 4);
    Put(head, hugeName.size(), 2); Put(head, 20, 2);
    head += hugeName;
    // Tag, length 16, then unpacked and packed size, equal because the entry is stored: 4 + 16
    // gives the extra length of 20 declared above.
    Put(head, 0x0001, 2); Put(head, 16, 2); Put(head, hugeSize, 8); Put(head, hugeSize, 8);
    const uint64_t directoryOffset = head.size() + hugeSize;

    std::string directory;
    Put(directory, 0x02014b50, 4); Put(directory, 20, 2); Put(directory, 20, 2); Put(directory, 0, 2); Put(directory, 0, 2);
    Put(directory, dosTime, 2); Put(directory, dosDate, 2); Put(directory, smallCrc, 4);
    Put(directory, smallText.size(), 4); Put(directory, smallText.size(), 4);
    Put(directory, smallName.size(), 2); Put(directory, 0, 2); Put(directory, 0, 2); Put(directory, 0, 2);
    Put(directory, 0, 2); Put(directory, 0, 4); Put(directory, 0, 4);
    directory += smallName;
    Put(directory, 0x02014b50, 4); Put(directory, 45, 2); Put(directory, 45, 2); Put(directory, 0, 2); Put(directory, 0, 2);
    Put(directory, dosTime, 2); Put(directory, dosDate, 2); Put(directory, 0, 4);
    Put(directory, 0xFFFFFFFF, 4); Put(directory, 0xFFFFFFFF, 4);
    Put(directory, hugeName.size(), 2); Put(directory, 20, 2); Put(directory, 0, 2); Put(directory, 0, 2);
    // The offset is given here in full, so the extra field below carries just the two sizes.
    Put(directory, 0, 2); Put(directory, 0, 4); Put(directory, hugeOffset, 4);
    directory += hugeName;
    Put(directory, 0x0001, 2); Put(directory, 16, 2); Put(directory, hugeSize, 8); Put(directory, hugeSize, 8);

    std::string tail;
    const uint64_t zip64End = directoryOffset + directory.size();
    // The record's own size leaves out its first 12 bytes: 56 - 12 = 44.
    Put(tail, 0x06064b50, 4); Put(tail, 44, 8); Put(tail, 45, 2); Put(tail, 45, 2); Put(tail, 0, 4); Put(tail, 0, 4);
    Put(tail, 2, 8); Put(tail, 2, 8); Put(tail, directory.size(), 8); Put(tail, directoryOffset, 8);
    Put(tail, 0x07064b50, 4); Put(tail, 0, 4); Put(tail, zip64End, 8); Put(tail, 1, 4);
    Put(tail, 0x06054b50, 4); Put(tail, 0, 2); Put(tail, 0, 2); Put(tail, 2, 2); Put(tail, 2, 2);
    // The all-ones directory offset makes the reader follow the locator to the ZIP64 record.
    Put(tail, directory.size(), 4); Put(tail, 0xFFFFFFFF, 4); Put(tail, 0, 2);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    // Seeking past the end leaves `hugeSize` unwritten bytes, which read back as zeros.
    out.seekp(static_cast<std::streamoff>(directoryOffset));
    out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    return static_cast<bool>(out);
}

// The totals of `7z l`: unpacked bytes, packed bytes and the count of files.
struct SevenZipTotals {
    uint64_t size = 0;
    uint64_t packed = 0;
    uint64_t files = 0;
    uint64_t folders = 0;
};

inline std::optional<SevenZipTotals> SevenZipList(const std::string& path) {
    std::string output;
    if (RunProgram({"7z", "l", path}, &output) != 0)
        return std::nullopt;
    static const std::regex total(R"((\d+)\s+(\d+)\s+(\d+) files(?:, (\d+) folders)?)");
    std::smatch match;
    std::optional<SevenZipTotals> found;
    // The last match wins, so earlier output of the same shape is passed over; with no match the
    // result stays empty.
    for (auto it = std::sregex_iterator(output.begin(), output.end(), total); it != std::sregex_iterator(); ++it)
        found = SevenZipTotals{std::stoull((*it)[1]), std::stoull((*it)[2]), std::stoull((*it)[3]),
                               (*it)[4].matched ? std::stoull((*it)[4]) : 0};
    return found;
}

}  // namespace testsupport
