#pragma once
// The modes callers pass to the archive layer and read back from it. Each value is the number
// the callers' stored settings and the archive's headers use, so a conversion to an integer
// happens only where such a number is read or written.

#include <cstdint>

namespace platform {

enum class ArchiveOpenMode {
    readOnly = 1,       // the central directory is read
    create = 2,         // a new archive in one file
    createVolumes = 3,  // a new split archive: volumes beside each other
    createSpanned = 4,  // a new spanned archive: one volume per disk, each under the same path
};

enum class ArchiveCloseMode {
    normal = 0,          // writes the central directory of a new archive; throws on failure
    afterException = 1,  // drops the central directory; never throws
    afterFailure = 2,    // writes the central directory; never throws
};

// Encryption of the entries added (and of an entry read): the entry information's numbers.
enum class ArchiveEncryption {
    traditional = 0,
    aes128 = 1,
    aes192 = 2,
    aes256 = 3,
    none = 255,
};

// Compression method of an entry's data: the number its headers store.
enum class ArchiveCompression : uint16_t {
    store = 0,
    deflate = 8,
    bzip2 = 12,
};

// How ArchiveFindEntry compares names (see there: names always compare exactly here).
enum class ArchiveCaseMode {
    byDefault = 0,
    sensitive = 1,
    insensitive = 2,
};

// Why the volume callback is asked.
enum class ArchiveVolumeCode {
    forReading = 0,  // a volume is not at hand while reading
    forWriting = 1,  // the volume before is full and closed: the next one is about to be written
};

}  // namespace platform
