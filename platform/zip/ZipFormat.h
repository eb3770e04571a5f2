#pragma once
// Record layouts of the ZIP format (signatures, field sizes, extra-field ids) and the
// little-endian helpers that build and parse them.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/zip/ArchiveModes.h"

namespace platform::zip {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kEndOfCentralDirSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kDataDescriptorSig = 0x08074b50;

constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndOfCentralDirSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;

constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraTimestamp = 0x5455;
constexpr uint16_t kExtraUnicodePath = 0x7075;
constexpr uint16_t kExtraUnixOwner = 0x7875;  // Info-ZIP's "ux": the owner's and the group's numbers
constexpr uint16_t kExtraAes = 0x9901;

constexpr uint16_t kMethodAes = 99;  // the headers' method of an AES entry; its field gives the data's

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kFlagUtf8 = 0x0800;

constexpr uint16_t kHostMsDos = 0;
constexpr uint16_t kHostUnix = 3;
constexpr uint16_t kHostOs2Hpfs = 6;
constexpr uint16_t kHostNtfs = 10;
constexpr uint16_t kHostVfat = 14;

// How an entry's name separates its folders.
enum class ZipNameForm {
    posix,  // '/' alone; '\' and ':' are characters of a name
    dos,   // '\' too, and "X:" at the start names a drive (names made on DOS and Windows hosts)
};

// The form of the names an entry made on that host has (the high byte of "version made by").
constexpr ZipNameForm NameFormOfHost(uint16_t host) {
    return host == kHostMsDos || host == kHostOs2Hpfs || host == kHostNtfs || host == kHostVfat ? ZipNameForm::dos
                                                                                              : ZipNameForm::posix;
}

constexpr uint16_t kMadeByVersion = 63;  // APPNOTE 6.3

constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFFu;

// Appends little-endian fields to a byte string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : m_out(out) {}
    ByteWriter& U8(uint8_t v) { m_out.push_back(static_cast<char>(v)); return *this; }
    ByteWriter& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    ByteWriter& Bytes(std::string_view s) { m_out.append(s); return *this; }

private:
    std::string& m_out;
};

// Reads little-endian fields from a byte range; reading past the end marks the reader bad
// and yields zeros, so a parser checks Ok() once after a group of reads.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : m_data(data) {}
    uint8_t U8() {
        if (m_pos >= m_data.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_data[m_pos++]);
    }
    uint16_t U16() { return Field<uint16_t>(); }
    uint32_t U32() { return Field<uint32_t>(); }
    uint64_t U64() { return Field<uint64_t>(); }
    std::string_view Bytes(size_t n);
    void Skip(size_t n) { Bytes(n); }
    size_t Remaining() const { return m_data.size() - m_pos; }
    bool Ok() const { return m_ok; }

private:
    // A whole field at once where it lies within the range (a directory reads millions of them);
    // else byte by byte, which reads what is there and marks the reader bad.
    template <class T>
    T Field() {
        T v = 0;
        if (Remaining() >= sizeof(T)) {
            for (size_t i = 0; i < sizeof(T); ++i)
                v |= static_cast<T>(static_cast<T>(static_cast<uint8_t>(m_data[m_pos + i])) << (8 * i));
            m_pos += sizeof(T);
            return v;
        }
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<T>(U8()) << (8 * i));
        return v;
    }

    std::string_view m_data;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Finds an extra field by id in an extra block; false when absent or malformed.
bool FindExtraField(std::string_view extra, uint16_t id, std::string_view& body);
// The extra block without the fields of the given id, into `out` (which it replaces).
void RemoveExtraField(std::string_view extra, uint16_t id, std::string& out);

// A file's owner and group as the Info-ZIP "ux" field holds them.
struct ZipUnixOwner {
    uint32_t uid = 0;
    uint32_t gid = 0;
};
// Appends the "ux" field as Info-ZIP's zip writes it: version 1, then each number in 4 bytes after
// its size.
void AppendUnixOwner(std::string& extra, ZipUnixOwner owner);
// The owner a "ux" field of version 1 gives (numbers of 1 to 8 bytes that fit 32 bits); false when
// the block has none, or one this reader cannot take.
bool ReadUnixOwner(std::string_view extra, ZipUnixOwner& owner);

// MS-DOS date and time (local time, two-second steps) of a Unix time, and back.
void UnixToDosTime(time_t t, uint16_t& dosDate, uint16_t& dosTime);
time_t DosToUnixTime(uint16_t dosDate, uint16_t dosTime);

// A name stored without the UTF-8 flag, read as code page 437.
std::string Cp437ToUtf8(std::string_view raw);

}  // namespace platform::zip
