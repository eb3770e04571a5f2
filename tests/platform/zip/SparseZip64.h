#pragma once
// A Zip64 archive past 4 GiB that costs no disk space: a stored entry of zeros left as a hole in a
// sparse file, then a small entry that starts past 4 GiB. Its headers come from the writer's own
// header code; the archive tests check that 7z and Python's zipfile agree with them.

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "platform/zip/ZipCentralDirectory.h"

namespace ziptest {

constexpr uint64_t kBigSize = 4400000000ull;  // past 4 GiB (4,294,967,296)

// CRC-32 of n zero bytes, by doubling.
inline uint32_t ZeroCrc(uint64_t n) {
    uLong result = crc32(0, nullptr, 0);
    const uint8_t zero = 0;
    uLong power = crc32(0, &zero, 1);
    z_off64_t powerLength = 1;
    for (; n > 0; n >>= 1) {
        if (n & 1)
            result = crc32_combine64(result, power, powerLength);
        power = crc32_combine64(power, power, powerLength);
        powerLength *= 2;
    }
    return static_cast<uint32_t>(result);
}

inline bool WriteAt(int fd, uint64_t offset, const std::string& bytes) {
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
}

// The archive at path: "zeros.bin" of kBigSize zero bytes, then `name` holding `content`. False
// when it could not be written.
inline bool WriteSparseZip64(const std::string& path, const std::string& name, const std::string& content) {
    using namespace platform::zip;
    ZipEntryRecord big;
    big.name = big.rawName = "zeros.bin";
    big.versionMadeBy = (kHostUnix << 8) | kMadeByVersion;
    big.versionNeeded = 45;
    big.dosDate = (45 << 9) | (1 << 5) | 1;
    big.uncompressedSize = big.compressedSize = kBigSize;
    big.crc32 = ZeroCrc(kBigSize);
    big.externalAttr = 0100644u << 16;
    ZipEntryRecord small = big;
    small.name = small.rawName = name;
    small.uncompressedSize = small.compressedSize = content.size();
    small.crc32 = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));

    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const std::string bigHeader = BuildLocalHeader(big, true);
    small.localHeaderOffset = bigHeader.size() + kBigSize;
    const std::string smallHeader = BuildLocalHeader(small, false);
    const uint64_t directory = small.localHeaderOffset + smallHeader.size() + content.size();
    const std::string central = BuildCentralHeader(big) + BuildCentralHeader(small);
    const bool written =
        WriteAt(fd, 0, bigHeader) && WriteAt(fd, small.localHeaderOffset, smallHeader + content) &&
        WriteAt(fd, directory, central + BuildEndRecords(2, 2, directory, central.size(), directory + central.size(), 0, 0));
    return close(fd) == 0 && written;
}

}  // namespace ziptest
