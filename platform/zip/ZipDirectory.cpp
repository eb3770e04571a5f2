/*
 * Packs parsed central directory records into fixed-size rows, with their names and extra fields
 * in one shared character buffer, and rebuilds records or views from them by entry number. A row
 * keeps only where its text starts and how long each part is, so the accessors compute positions
 * from those lengths. Name lookups use a hash table of entry numbers that is built once, so the
 * entries have to be added before the first search. The layout check sorts entry numbers by where
 * their data lies and compares neighbours, and needs the position of the central directory to be
 * set by then.
 */
#include "platform/zip/ZipDirectory.h"

#include <algorithm>
#include <functional>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

namespace {

[[noreturn]] void DamagedDirectory(const std::string& why) { throw CZipException(CZipException::badZipFile, why); }

constexpr uint64_t kMaxEntries = UINT32_MAX - 1;  // entry numbers + 1 fit the name table's slots

size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

// The entry count is capped at what Add accepts, so an exaggerated count asks for no more rows
// than could ever be filled. A count that is too low only costs regrowth.
void ZipDirectory::Reserve(uint64_t entries, uint64_t textBytes) {
    m_entries.reserve(static_cast<size_t>(std::min(entries, kMaxEntries)));
    m_text.reserve(static_cast<size_t>(textBytes));
}

void ZipDirectory::Add(const ZipEntryRecord& r) {
    if (m_entries.size() >= kMaxEntries)
        DamagedDirectory("más entradas de las que un lector puede tener");
    Packed& e = m_entries.emplace_back();
    // The text starts at the buffer's present end, so this offset has to be taken before the
    // inserts below.
    e.text = m_text.size();
    e.compressedSize = r.compressedSize;
    e.uncompressedSize = r.uncompressedSize;
    e.localHeaderOffset = r.localHeaderOffset;
    e.nameLength = static_cast<uint32_t>(r.name.size());
    e.crc32 = r.crc32;
    e.diskStart = r.diskStart;
    e.externalAttr = r.externalAttr;
    e.mtime = static_cast<int32_t>(r.mtime);  // read from a 32-bit field
    e.rawLength = static_cast<uint16_t>(r.rawName.size());
    e.extraLength = static_cast<uint16_t>(r.extra.size());  // at most the header's extra fields
    e.versionMadeBy = r.versionMadeBy;
    e.versionNeeded = r.versionNeeded;
    e.flag = r.flag;
    e.storedMethod = r.storedMethod;
    e.dosTime = r.dosTime;
    e.dosDate = r.dosDate;
    e.internalAttr = r.internalAttr;
    e.aesVersion = r.aesVersion;
    e.method = r.method;
    e.encryption = static_cast<uint8_t>(r.encryption);
    e.aesStrength = r.aesStrength;
    // RawName and Extra depend on this flag to find their bytes. A name a/b stored as a\b puts 3 +
    // 3 bytes before the extra fields, which then start at text + 6; with equal names they start
    // at text + 3.
    e.rawIsName = r.rawName == r.name;
    m_text.insert(m_text.end(), r.name.begin(), r.name.end());
    if (!e.rawIsName)
        m_text.insert(m_text.end(), r.rawName.begin(), r.rawName.end());
    m_text.insert(m_text.end(), r.extra.begin(), r.extra.end());
}

// The view points into the shared buffer, so it is good only until an Add makes that buffer grow
// and move.
std::string_view ZipDirectory::Name(uint64_t index) const {
    const Packed& e = m_entries[index];
    return {m_text.data() + e.text, e.nameLength};
}

// With rawIsName set this gives the name's own bytes, since both lengths are then equal.
std::string_view ZipDirectory::RawName(const Packed& e) const {
    return {m_text.data() + e.text + (e.rawIsName ? 0 : e.nameLength), e.rawLength};
}

std::string_view ZipDirectory::Extra(const Packed& e) const {
    return {m_text.data() + e.text + e.nameLength + (e.rawIsName ? 0 : e.rawLength), e.extraLength};
}

bool ZipDirectory::IsDirectory(uint64_t index) const {
    const std::string_view name = Name(index);
    return !name.empty() && name.back() == '/';
}

ZipDirectory::LocalSpan ZipDirectory::Span(uint64_t index) const {
    const Packed& e = m_entries[index];
    const uint64_t header = kLocalHeaderSize + uint64_t{e.rawLength} + e.extraLength;
    // The sum stops at UINT64_MAX instead of wrapping round to a small size: with a header of 50
    // bytes, a compressed size of UINT64_MAX is cut to UINT64_MAX - 50.
    return {e.diskStart, e.localHeaderOffset, header + std::min(e.compressedSize, UINT64_MAX - header)};
}

ZipEntryRecord ZipDirectory::Record(uint64_t index, bool withoutStoredBytes) const {
    const Packed& e = m_entries[index];
    ZipEntryRecord r;
    r.name = Name(index);
    if (!withoutStoredBytes) {
        r.rawName = RawName(e);
        r.extra = Extra(e);
    }
    r.versionMadeBy = e.versionMadeBy;
    r.versionNeeded = e.versionNeeded;
    r.flag = e.flag;
    r.storedMethod = e.storedMethod;
    r.method = e.method;
    r.dosTime = e.dosTime;
    r.dosDate = e.dosDate;
    r.crc32 = e.crc32;
    r.contentCrc = e.crc32;  // a record read knows only the stored one
    r.compressedSize = e.compressedSize;
    r.uncompressedSize = e.uncompressedSize;
    r.localHeaderOffset = e.localHeaderOffset;
    r.diskStart = e.diskStart;
    r.internalAttr = e.internalAttr;
    r.externalAttr = e.externalAttr;
    r.mtime = e.mtime;
    r.encryption = static_cast<ArchiveEncryption>(e.encryption);
    r.aesStrength = e.aesStrength;
    r.aesVersion = e.aesVersion;
    return r;
}

// Open addressing over a power of two at least twice the entries: 8 bytes an entry or less, and
// a lookup costs one hash and about one name comparison.
void ZipDirectory::MakeNameTable() const {
    // With 5 entries, 8 slots are fewer than 10, so the table gets 16. At least half the slots
    // stay 0, which is what ends every probe, and a power of two lets the mask stand in for a
    // modulo.
    size_t slots = 8;
    while (slots < 2 * m_entries.size())
        slots *= 2;
    m_byName.assign(slots, 0);
    const size_t mask = slots - 1;
    for (uint64_t i = 0; i < m_entries.size(); ++i) {
        const std::string_view name = Name(i);
        // A taken slot sends the probe to the next one, and the mask wraps it: in a table of 16,
        // slot 15 is followed by slot 0.
        for (size_t s = Hash(name) & mask;; s = (s + 1) & mask) {
            if (m_byName[s] == 0) {
                m_byName[s] = static_cast<uint32_t>(i + 1);
                break;
            }
            if (Name(m_byName[s] - 1) == name)
                break;  // the first of equal names stays
        }
    }
}

int64_t ZipDirectory::Find(std::string_view name) const {
    if (m_entries.empty())
        return -1;
    // An empty table can only mean one not built yet, because a directory without entries has
    // already returned. This first call changes the table although the method is const, so it must
    // not run beside another Find.
    if (m_byName.empty())
        MakeNameTable();
    const size_t mask = m_byName.size() - 1;
    // Names are never taken out of the table, so a free slot proves that the name is absent.
    for (size_t s = Hash(name) & mask; m_byName[s] != 0; s = (s + 1) & mask) {
        if (Name(m_byName[s] - 1) == name)
            return static_cast<int64_t>(m_byName[s] - 1);
    }
    return -1;
}

// Data may go on in a later volume, whose sizes are not all known: there, only entries that start
// in the same volume are compared.
void ZipDirectory::CheckLayout() const {
    for (uint64_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].diskStart > central.volume)
            DamagedDirectory("la entrada " + std::string(Name(i)) + " está en un volumen posterior al directorio central");
    }
    // Entry numbers are sorted instead of the rows, because the callers' indexes and the name
    // table refer to the rows' order. Add's limit on the entries makes 32 bits enough.
    std::vector<uint32_t> byOffset(m_entries.size());
    for (uint32_t i = 0; i < byOffset.size(); ++i)
        byOffset[i] = i;
    const auto before = [this](uint32_t a, uint32_t b) {
        const Packed& x = m_entries[a];
        const Packed& y = m_entries[b];
        return x.diskStart != y.diskStart ? x.diskStart < y.diskStart : x.localHeaderOffset < y.localHeaderOffset;
    };
    // most archives list their entries in the order of their data
    if (!std::is_sorted(byOffset.begin(), byOffset.end(), before))
        std::sort(byOffset.begin(), byOffset.end(), before);
    for (size_t i = 0; i < byOffset.size(); ++i) {
        const Packed& e = m_entries[byOffset[i]];
        const Packed* next = i + 1 < byOffset.size() ? &m_entries[byOffset[i + 1]] : nullptr;
        uint64_t limit = 0;
        // The data must end before the next header in the same volume, or before the central
        // directory for the last entry of its volume. The last entry of an earlier volume has no
        // known limit and is skipped.
        if (next && next->diskStart == e.diskStart)
            limit = next->localHeaderOffset;
        else if (e.diskStart == central.volume)
            limit = central.offset;
        else
            continue;
        const uint64_t minimum = kLocalHeaderSize + e.rawLength;
        // Subtracting step by step keeps huge sizes from wrapping. A header at 100 with a 10-byte
        // name needs 30 + 10 bytes, so 60 bytes of data fit a limit of 200, while 199 leaves 59
        // and is refused. Two entries at the same offset leave 0 bytes and are refused too.
        if (e.localHeaderOffset > limit || limit - e.localHeaderOffset < minimum ||
            limit - e.localHeaderOffset - minimum < e.compressedSize)
            DamagedDirectory("los datos de " + std::string(Name(byOffset[i])) + " se solapan con otros registros");
    }
}

}  // namespace platform::zip
