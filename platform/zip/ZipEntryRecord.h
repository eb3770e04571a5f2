#pragma once
// One entry as the central directory describes it, in the form both the writer and the
// reader use.

#include <cstdint>
#include <string>

#include "platform/zip/ZipFormat.h"

namespace platform::zip {

struct ZipEntryRecord {
    std::string name;     // UTF-8 with '/' separators, as callers see it
    std::string rawName;  // the bytes stored in the headers
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flag = 0;
    uint16_t storedMethod = 0;  // method field of the headers (99 for AES)
    ArchiveCompression method = ArchiveCompression::store;  // of the data
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc32 = 0;       // as stored: 0 for AE-2 entries
    uint32_t contentCrc = 0;  // CRC-32 of the data when known (entries written in this session), else crc32
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t localHeaderOffset = 0;
    uint32_t diskStart = 0;
    uint16_t internalAttr = 0;
    uint32_t externalAttr = 0;
    int64_t mtime = -1;  // from the extended timestamp; -1 when absent
    ArchiveEncryption encryption = ArchiveEncryption::none;
    uint8_t aesStrength = 0;
    uint16_t aesVersion = 0;
    std::string extra;  // central extra fields, without the Zip64 field

    bool IsDirectory() const { return !name.empty() && name.back() == '/'; }
    uint16_t Host() const { return versionMadeBy >> 8; }
    // The Windows attribute word (low byte of the external attributes).
    uint32_t Attributes() const;
    // The Unix mode when the entry was made on Unix and carries one; 0 otherwise.
    uint32_t UnixMode() const;
    // The owner the "ux" field gives; false without one.
    bool UnixOwner(ZipUnixOwner& owner) const { return ReadUnixOwner(extra, owner); }
    // Modification time: the extended timestamp, else the DOS time.
    time_t ModificationTime() const;
};

}  // namespace platform::zip
