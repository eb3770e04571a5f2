#pragma once
// The central directory of an archive being read, held compactly: the viewer opens archives of a
// million entries and keeps their directory while its window is open, and a restore looks up
// every file of its catalogue in it. An entry's fixed fields take one small record; its name, its
// stored name (only where the two differ) and its extra fields lie in one buffer shared by all;
// the lookup by whole name is a table of entry numbers, made at the first lookup.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

class ZipDirectory {
public:
    // How much the entries to come take, as far as the caller knows: room is made once, so that
    // a large directory is not copied while it grows.
    void Reserve(uint64_t entries, uint64_t textBytes);
    // Keeps the record as ReadCentralDirectory parsed it; throws badZipFile past the entries a
    // table of 32-bit entry numbers holds.
    void Add(const ZipEntryRecord& record);
    uint64_t Count() const { return m_entries.size(); }

    // The entry as it was added; withoutStoredBytes leaves rawName and extra empty (what a
    // description of the entry needs).
    ZipEntryRecord Record(uint64_t index, bool withoutStoredBytes = false) const;
    // The entry's central extra fields (without the Zip64 field), as Record gives them.
    std::string_view ExtraOf(uint64_t index) const { return Extra(m_entries[index]); }
    std::string_view Name(uint64_t index) const;
    bool IsDirectory(uint64_t index) const;
    // The host that made the entry (the high byte of "version made by").
    uint16_t Host(uint64_t index) const { return m_entries[index].versionMadeBy >> 8; }
    uint64_t UncompressedSize(uint64_t index) const { return m_entries[index].uncompressedSize; }

    // Where the entry's local header lies, and about how far its data reaches from there (its local
    // extra fields taken to be as long as its central ones).
    struct LocalSpan {
        uint32_t volume = 0;
        uint64_t offset = 0;
        uint64_t size = 0;
    };
    LocalSpan Span(uint64_t index) const;

    // The first entry of that whole name; -1 when there is none.
    int64_t Find(std::string_view name) const;

    // Where the central directory starts: entry data ends before it.
    ZipPosition central;

    // Entry data whose bytes would overlap (a classic trick to make a small file expand hugely)
    // or reach into the central directory is refused (badZipFile).
    void CheckLayout() const;

private:
    struct Packed {
        uint64_t text = 0;  // where the name starts in m_text; the stored name and the extra fields follow
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint64_t localHeaderOffset = 0;
        uint32_t nameLength = 0;  // a decoded name may be longer than the 65,535 bytes stored
        uint32_t crc32 = 0;
        uint32_t diskStart = 0;
        uint32_t externalAttr = 0;
        int32_t mtime = -1;
        uint16_t rawLength = 0;
        uint16_t extraLength = 0;
        uint16_t versionMadeBy = 0;
        uint16_t versionNeeded = 0;
        uint16_t flag = 0;
        uint16_t storedMethod = 0;
        uint16_t dosTime = 0;
        uint16_t dosDate = 0;
        uint16_t internalAttr = 0;
        uint16_t aesVersion = 0;
        ArchiveCompression method = ArchiveCompression::store;
        uint8_t encryption = static_cast<uint8_t>(ArchiveEncryption::none);  // every value read fits
        uint8_t aesStrength = 0;
        bool rawIsName = true;  // the stored name is the name's bytes and is not kept twice
    };

    std::string_view RawName(const Packed& e) const;
    std::string_view Extra(const Packed& e) const;
    void MakeNameTable() const;

    std::vector<Packed> m_entries;
    std::vector<char> m_text;
    mutable std::vector<uint32_t> m_byName;  // entry number + 1 by the name's hash, 0 free; made at the first Find
};

}  // namespace platform::zip
