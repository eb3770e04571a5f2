#pragma once
// What a caller learns about one entry of an archive.

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/zip/ArchiveModes.h"

namespace platform {

class ArchiveEntryInfo {
public:
    // The name in the archive: UTF-8, '/' separators; a folder's name ends with '/'.
    const std::string& GetName() const { return m_name; }
    // The Windows attribute word (0x01 read-only, 0x02 hidden, 0x10 folder, 0x20 archive).
    uint32_t GetAttributes() const { return m_uAttributes; }
    bool IsDirectory() const { return !m_name.empty() && m_name.back() == '/'; }
    bool IsEncrypted() const { return m_uFlag & 1; }

    std::string m_name;
    uint16_t m_uFlag = 0;             // general-purpose flag word (bit 0: encrypted)
    ArchiveCompression m_method = ArchiveCompression::store;  // of the data; may be one this layer cannot read
    uint32_t m_uCrc32 = 0;
    uint64_t m_uComprSize = 0;
    uint64_t m_uUncomprSize = 0;
    uint16_t m_uModDate = 0;          // DOS date and time, local
    uint16_t m_uModTime = 0;
    time_t m_tModificationTime = 0;   // to the second when the archive recorded it
    uint32_t m_uAttributes = 0;
    uint32_t m_uUnixMode = 0;         // 0 when the entry was not made on Unix
    // The owner's and the group's numbers, when the entry carries them (the "ux" field).
    bool m_bHasOwner = false;
    uint32_t m_uOwner = 0;
    uint32_t m_uGroup = 0;
    // An AES entry of a key strength this layer does not know gives that strength's number.
    ArchiveEncryption m_encryptionMethod = ArchiveEncryption::none;
};

}  // namespace platform
