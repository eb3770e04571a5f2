#pragma once
// What a caller learns about one entry of an archive.

#include <cstdint>
#include <ctime>
#include <string>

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
    uint16_t m_uMethod = 0;           // compression method of the data (0 store, 8 deflate, 12 bzip2)
    uint32_t m_uCrc32 = 0;
    uint64_t m_uComprSize = 0;
    uint64_t m_uUncomprSize = 0;
    uint16_t m_uModDate = 0;          // DOS date and time, local
    uint16_t m_uModTime = 0;
    time_t m_tModificationTime = 0;   // to the second when the archive recorded it
    uint32_t m_uAttributes = 0;
    uint32_t m_uUnixMode = 0;         // 0 when the entry was not made on Unix
    int m_iEncryptionMethod = 255;    // 255 none, 0 traditional, 1/2/3 AES 128/192/256
};

}  // namespace platform
