#include "platform/zip/ZipCentralDirectory.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipEncryption.h"

namespace platform::zip {

namespace {

constexpr size_t kMaxComment = 0xFFFF;
constexpr size_t kWindow = 1 << 18;
constexpr uint64_t kReserveAhead = 1 << 16;

[[noreturn]] void Damaged(const std::string& why) { throw CZipException(CZipException::badZipFile, why); }

std::string ReadString(ZipVolumeSource& source, uint64_t offset, size_t size) {
    std::string s(size, '\0');
    source.ReadAt(offset, reinterpret_cast<uint8_t*>(s.data()), size);
    return s;
}

// Reads consecutive records of a byte range through a window, so that a large directory
// never sits in memory whole; the range may go on in the next volumes.
class SequentialReader {
public:
    SequentialReader(ZipVolumeSource& source, ZipPosition start, uint64_t size) : m_cursor(source, start), m_left(size) {}
    std::string_view Take(size_t n) {
        if (n > m_buffered + m_left)
            Damaged("el directorio central está cortado");
        if (n > m_buffered) {
            m_window.erase(0, m_pos);
            m_pos = 0;
            const size_t more = static_cast<size_t>(std::min<uint64_t>(std::max(n, kWindow), m_left));
            const size_t had = m_window.size();
            m_window.resize(had + more);
            m_cursor.Read(reinterpret_cast<uint8_t*>(m_window.data() + had), more);
            m_left -= more;
            m_buffered += more;
        }
        std::string_view s(m_window.data() + m_pos, n);
        m_pos += n;
        m_buffered -= n;
        return s;
    }

private:
    ZipVolumeCursor m_cursor;
    uint64_t m_left;        // bytes of the range not yet read
    size_t m_buffered = 0;  // bytes read and not yet taken
    std::string m_window;
    size_t m_pos = 0;
};

struct EndRecord {
    uint64_t position = 0;
    uint32_t disk = 0;
    uint32_t directoryDisk = 0;
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint64_t countOnDisk = 0;
    uint64_t limit = 0;  // where the directory must end, when it is on the last volume
};

EndRecord FindEndRecord(ZipVolumeSource& source) {
    const uint64_t fileSize = source.Size();
    if (fileSize < kEndOfCentralDirSize)
        Damaged("el archivo es demasiado corto para ser un ZIP");
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndOfCentralDirSize + kMaxComment));
    const std::string tail = ReadString(source, fileSize - tailSize, tailSize);
    for (size_t i = tailSize - kEndOfCentralDirSize + 1; i-- > 0;) {
        ByteReader r(std::string_view(tail).substr(i));
        if (r.U32() != kEndOfCentralDirSig)
            continue;
        EndRecord end;
        end.position = fileSize - tailSize + i;
        end.disk = r.U16();
        end.directoryDisk = r.U16();
        end.countOnDisk = r.U16();
        end.count = r.U16();
        end.size = r.U32();
        end.offset = r.U32();
        const uint16_t commentLength = r.U16();
        if (i + kEndOfCentralDirSize + commentLength > tailSize)
            continue;  // a signature inside the comment
        end.limit = end.position;
        return end;
    }
    Damaged("no está el registro de fin del directorio central");
}

// Reads the Zip64 end record that a locator before the end record points to into `end`. Without a
// locator `end` stays as the plain record says. A locator that leads to no record is damage where a
// plain field says "see the Zip64 record" (`required`); beside a plain record that holds every value
// itself (Info-ZIP writes both when it reads from a pipe) the plain record is read as it stands.
void ReadZip64End(ZipVolumeSource& source, EndRecord& end, bool required) {
    if (end.position < kZip64LocatorSize)
        return;
    const std::string locator = ReadString(source, end.position - kZip64LocatorSize, kZip64LocatorSize);
    ByteReader l(locator);
    if (l.U32() != kZip64LocatorSig)
        return;
    const auto refuse = [required](const char* why) {
        if (required)
            Damaged(why);
    };
    const uint32_t recordVolume = l.U32();
    const uint64_t recordOffset = l.U64();
    // the file opened is the last volume, whose number only the end records tell
    if (end.disk != kMax16 && recordVolume != end.disk)
        return refuse("el registro de fin Zip64 no está en el último volumen");
    if (recordOffset > end.position - kZip64LocatorSize || end.position - kZip64LocatorSize - recordOffset < kZip64EndSize)
        return refuse("el registro de fin Zip64 está fuera del archivo");
    // Bytes before the archive's own (a self-extracting stub, another archive glued before it) move
    // the record from where the locator counts it: it then lies just before the locator, as a
    // one-file archive writes it. That place is looked at first: the bytes before may hold a record
    // of their own where the locator counts.
    uint64_t at = recordOffset;
    const uint64_t beforeLocator = end.position - kZip64LocatorSize - kZip64EndSize;
    if (recordVolume == 0 && beforeLocator > recordOffset &&
        ByteReader(ReadString(source, beforeLocator, 4)).U32() == kZip64EndSig)
        at = beforeLocator;
    const std::string record = ReadString(source, at, kZip64EndSize);
    ByteReader r(record);
    if (r.U32() != kZip64EndSig)
        return refuse("no hay registro de fin Zip64 donde apunta su localizador");
    r.U64();
    r.U16();
    r.U16();
    end.disk = r.U32();
    end.directoryDisk = r.U32();
    end.countOnDisk = r.U64();
    end.count = r.U64();
    end.size = r.U64();
    end.offset = r.U64();
    end.limit = at;
}

bool CentralHeaderAt(ZipVolumeSource& source, uint64_t offset) {
    if (offset > source.Size() || source.Size() - offset < 4)
        return false;
    return ByteReader(ReadString(source, offset, 4)).U32() == kCentralHeaderSig;
}

// Bytes before the archive's own whose offsets were not moved (a self-extracting stub, an archive
// glued to another file): the directory ends where the end records begin, so the offsets count
// from `limit - (offset + size)` bytes into the file, as Info-ZIP's unzip and Python's zipfile
// read them. A header there wins over one at the offset itself: the bytes before may be another
// archive whose own directory lies at that offset. 0 for an archive read as its offsets say: one
// in volumes, one whose directory ends where the end records begin, one with no directory where
// the bytes before would put it.
uint64_t LeadingBytes(ZipVolumeSource& source, const EndRecord& end) {
    if (end.disk != 0 || end.directoryDisk != 0 || end.count == 0 || end.offset > end.limit ||
        end.size > end.limit - end.offset)
        return 0;
    const uint64_t leading = end.limit - end.offset - end.size;
    if (leading == 0 || !CentralHeaderAt(source, end.offset + leading))
        return 0;
    return leading;
}

void ApplyZip64Extra(ZipEntryRecord& e, std::string_view extra) {
    std::string_view body;
    if (!FindExtraField(extra, kExtraZip64, body))
        return;
    ByteReader r(body);
    if (e.uncompressedSize == kMax32)
        e.uncompressedSize = r.U64();
    if (e.compressedSize == kMax32)
        e.compressedSize = r.U64();
    if (e.localHeaderOffset == kMax32)
        e.localHeaderOffset = r.U64();
    if (e.diskStart == kMax16)
        e.diskStart = r.U32();
    if (!r.Ok())
        Damaged("un campo Zip64 es demasiado corto para " + e.name);
}

void ApplyTimestamp(ZipEntryRecord& e, std::string_view extra) {
    std::string_view body;
    if (FindExtraField(extra, kExtraTimestamp, body)) {
        ByteReader r(body);
        const uint8_t flags = r.U8();
        const uint32_t t = r.U32();
        if (r.Ok() && (flags & 1))
            e.mtime = static_cast<int32_t>(t);
    }
}

// Takes a header's bytes in turn from one already in memory.
class HeaderBytes {
public:
    explicit HeaderBytes(std::string_view bytes) : m_bytes(bytes) {}
    std::string_view Take(size_t n) {
        if (n > m_bytes.size())
            Damaged("una cabecera del directorio central está cortada");
        const std::string_view s = m_bytes.substr(0, n);
        m_bytes.remove_prefix(n);
        return s;
    }

private:
    std::string_view m_bytes;
};

// Parses the next header into `e`, which keeps the buffers of the record it held (a directory of
// a million entries is read through one record); `extra` is scratch.
template <class Bytes>
void ParseCentralHeaderFrom(Bytes& in, ZipEntryRecord& e, std::string& extra) {
    ByteReader r(in.Take(kCentralHeaderSize));
    if (r.U32() != kCentralHeaderSig)
        Damaged("falta una cabecera del directorio central");
    ZipEntryRecord fresh;
    fresh.name.swap(e.name);
    fresh.rawName.swap(e.rawName);
    fresh.extra.swap(e.extra);
    e = std::move(fresh);
    e.versionMadeBy = r.U16();
    e.versionNeeded = r.U16();
    e.flag = r.U16();
    e.storedMethod = r.U16();
    e.dosTime = r.U16();
    e.dosDate = r.U16();
    e.crc32 = r.U32();
    e.compressedSize = r.U32();
    e.uncompressedSize = r.U32();
    const uint16_t nameLength = r.U16();
    const uint16_t extraLength = r.U16();
    const uint16_t commentLength = r.U16();
    e.diskStart = r.U16();
    e.internalAttr = r.U16();
    e.externalAttr = r.U32();
    e.localHeaderOffset = r.U32();
    e.rawName.assign(in.Take(nameLength));
    extra.assign(in.Take(extraLength));
    in.Take(commentLength);
    DecodeEntryName(e.rawName, e.flag, e.versionMadeBy, extra, e.name);
    e.contentCrc = e.crc32;
    ApplyZip64Extra(e, extra);
    ApplyTimestamp(e, extra);
    ReadEncryption(e, extra);
    RemoveExtraField(extra, kExtraZip64, e.extra);
}

}  // namespace

void DecodeEntryName(std::string_view raw, uint16_t flag, uint16_t versionMadeBy, std::string_view extra,
                     std::string& name) {
    std::string_view body;
    // Names made on Unix without the flag are the file system's bytes, UTF-8 or not: they come back
    // as they were stored, as zip and unzip take them.
    if ((flag & kFlagUtf8) || (versionMadeBy >> 8) == kHostUnix) {
        name.assign(raw);
    } else if (FindExtraField(extra, kExtraUnicodePath, body) && body.size() > 5 && body[0] == 1) {
        ByteReader r(body);
        r.U8();
        const uint32_t crc = r.U32();
        const uint32_t actual = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
        name = crc == actual ? std::string(body.substr(5)) : Cp437ToUtf8(raw);
    } else {
        name = Cp437ToUtf8(raw);
    }
    // DOS and Windows write '\\' between folders; elsewhere it is a character of the name.
    if (NameFormOfHost(versionMadeBy >> 8) == ZipNameForm::dos)
        std::replace(name.begin(), name.end(), '\\', '/');
}

ZipEntryRecord ParseCentralHeader(std::string_view header) {
    HeaderBytes in(header);
    ZipEntryRecord e;
    std::string extra;
    ParseCentralHeaderFrom(in, e, extra);
    return e;
}

ZipDirectory ReadCentralDirectory(ZipVolumeSource& source) {
    EndRecord end = FindEndRecord(source);
    // Zip64 end records are read wherever they stand, so that the directory is known to end where
    // they begin (the bytes before the archive count from there), saturated plain fields or not.
    ReadZip64End(source, end,
                 end.count == kMax16 || end.size == kMax32 || end.offset == kMax32 || end.disk == kMax16 ||
                     end.directoryDisk == kMax16);
    source.SetLastVolume(end.disk);
    if (end.directoryDisk > end.disk)
        Damaged("el directorio central está en un volumen posterior al último");
    if (end.directoryDisk == end.disk && (end.offset > end.limit || end.size > end.limit - end.offset))
        Damaged("el directorio central está fuera del archivo");
    if (end.count > end.size / kCentralHeaderSize)
        Damaged("el número de entradas no cuadra con el directorio central");
    const uint64_t leading = LeadingBytes(source, end);
    end.offset += leading;

    ZipDirectory dir;
    dir.central = {end.directoryDisk, end.offset};
    // A count only the directory's bytes can confirm must not claim the memory first: the count
    // and size of a directory that lies in this file were checked against it above. Names and
    // extra fields take at most what the headers leave of the directory.
    const bool sizeChecked = end.directoryDisk == end.disk;
    dir.Reserve(sizeChecked ? end.count : std::min<uint64_t>(end.count, kReserveAhead),
                sizeChecked ? end.size - end.count * kCentralHeaderSize : kReserveAhead * 64);
    SequentialReader in(source, dir.central, end.size);
    ZipEntryRecord record;
    std::string extra;
    for (uint64_t i = 0; i < end.count; ++i) {
        ParseCentralHeaderFrom(in, record, extra);
        if (record.localHeaderOffset > std::numeric_limits<uint64_t>::max() - leading)
            Damaged("la cabecera local de " + record.name + " está fuera del archivo");
        record.localHeaderOffset += leading;
        dir.Add(record);
    }
    dir.CheckLayout();
    return dir;
}

std::string BuildLocalHeader(const ZipEntryRecord& e, bool zip64) {
    std::string extra;
    if (zip64)
        ByteWriter(extra).U16(kExtraZip64).U16(16).U64(e.uncompressedSize).U64(e.compressedSize);
    extra += e.extra;  // a record being written carries the same fields in both headers

    std::string out;
    ByteWriter w(out);
    w.U32(kLocalHeaderSig).U16(e.versionNeeded).U16(e.flag).U16(e.storedMethod).U16(e.dosTime).U16(e.dosDate);
    w.U32(e.crc32);
    w.U32(zip64 ? kMax32 : static_cast<uint32_t>(e.compressedSize));
    w.U32(zip64 ? kMax32 : static_cast<uint32_t>(e.uncompressedSize));
    w.U16(static_cast<uint16_t>(e.rawName.size())).U16(static_cast<uint16_t>(extra.size()));
    w.Bytes(e.rawName).Bytes(extra);
    return out;
}

ZipPosition LocalDataStart(ZipVolumeSource& source, const ZipEntryRecord& e, ZipPosition central,
                           std::span<const uint8_t>* ahead) {
    const bool beforeCentral = e.diskStart == central.volume;
    if (e.diskStart > central.volume ||
        (beforeCentral && (e.localHeaderOffset > central.offset || central.offset - e.localHeaderOffset < kLocalHeaderSize)))
        Damaged("la cabecera local de " + e.name + " está fuera del archivo");
    // A small entry's header and data in one read (a system call less per file): as far as its
    // name, the local extra fields most writers store (the central ones and some more) and its
    // data reach, never past the central directory.
    constexpr uint64_t kReadWhole = 64 << 10;
    constexpr uint64_t kExtraRoom = 64;
    uint64_t length = kLocalHeaderSize;
    if (ahead) {
        *ahead = {};
        const uint64_t guess = kLocalHeaderSize + e.rawName.size() + e.extra.size() + kExtraRoom +
                               std::min<uint64_t>(e.compressedSize, kReadWhole);
        if (beforeCentral && guess <= kReadWhole)
            length = std::min(guess, central.offset - e.localHeaderOffset);
    }
    thread_local std::vector<uint8_t> read;
    read.resize(static_cast<size_t>(length));
    ZipVolumeCursor cursor(source, {e.diskStart, e.localHeaderOffset});
    cursor.Read(read.data(), read.size());
    ByteReader r(std::string_view(reinterpret_cast<const char*>(read.data()), kLocalHeaderSize));
    if (r.U32() != kLocalHeaderSig)
        Damaged("no está la cabecera local de " + e.name);
    r.Skip(22);
    const uint16_t nameLength = r.U16();
    const uint16_t extraLength = r.U16();
    const uint64_t header = kLocalHeaderSize + static_cast<uint64_t>(nameLength) + extraLength;
    ZipPosition start;
    if (header <= read.size()) {
        start = {e.diskStart, e.localHeaderOffset + header};
        if (ahead) {
            const uint64_t data = std::min<uint64_t>(read.size() - header, e.compressedSize);
            *ahead = std::span<const uint8_t>(read).subspan(static_cast<size_t>(header), static_cast<size_t>(data));
        }
    } else {
        cursor.Skip(header - read.size());
        start = cursor.At();
    }
    if (start.volume == central.volume &&
        (start.offset > central.offset || central.offset - start.offset < e.compressedSize))
        Damaged("los datos de " + e.name + " están fuera del archivo");
    return start;
}

std::string BuildCentralHeader(const ZipEntryRecord& e) {
    std::string zip64;
    ByteWriter z(zip64);
    const bool bigUncompressed = e.uncompressedSize >= kMax32;
    const bool bigCompressed = e.compressedSize >= kMax32;
    const bool bigOffset = e.localHeaderOffset >= kMax32;
    const bool bigDisk = e.diskStart >= kMax16;
    if (bigUncompressed)
        z.U64(e.uncompressedSize);
    if (bigCompressed)
        z.U64(e.compressedSize);
    if (bigOffset)
        z.U64(e.localHeaderOffset);
    if (bigDisk)
        z.U32(e.diskStart);
    std::string extra;
    if (!zip64.empty())
        ByteWriter(extra).U16(kExtraZip64).U16(static_cast<uint16_t>(zip64.size())).Bytes(zip64);
    extra += e.extra;

    std::string out;
    ByteWriter w(out);
    w.U32(kCentralHeaderSig).U16(e.versionMadeBy);
    w.U16(zip64.empty() ? e.versionNeeded : std::max<uint16_t>(e.versionNeeded, 45));
    w.U16(e.flag).U16(e.storedMethod).U16(e.dosTime).U16(e.dosDate).U32(e.crc32);
    w.U32(bigCompressed ? kMax32 : static_cast<uint32_t>(e.compressedSize));
    w.U32(bigUncompressed ? kMax32 : static_cast<uint32_t>(e.uncompressedSize));
    w.U16(static_cast<uint16_t>(e.rawName.size())).U16(static_cast<uint16_t>(extra.size())).U16(0);
    w.U16(bigDisk ? kMax16 : static_cast<uint16_t>(e.diskStart)).U16(e.internalAttr).U32(e.externalAttr);
    w.U32(bigOffset ? kMax32 : static_cast<uint32_t>(e.localHeaderOffset));
    w.Bytes(e.rawName).Bytes(extra);
    return out;
}

std::string BuildEndRecords(uint64_t count, uint64_t countOnDisk, uint64_t offset, uint64_t size,
                            uint64_t endPosition, uint32_t volume, uint32_t directoryVolume) {
    const bool zip64 = count >= kMax16 || offset >= kMax32 || size >= kMax32 || volume >= kMax16;
    std::string out;
    ByteWriter w(out);
    if (zip64) {
        w.U32(kZip64EndSig).U64(kZip64EndSize - 12).U16((kHostUnix << 8) | kMadeByVersion).U16(45);
        w.U32(volume).U32(directoryVolume).U64(countOnDisk).U64(count).U64(size).U64(offset);
        w.U32(kZip64LocatorSig).U32(volume).U64(endPosition).U32(volume + 1);
    }
    const auto clip16 = [](uint64_t v) { return v >= kMax16 ? kMax16 : static_cast<uint16_t>(v); };
    w.U32(kEndOfCentralDirSig);
    w.U16(clip16(volume)).U16(clip16(directoryVolume));
    w.U16(clip16(countOnDisk)).U16(clip16(count));
    w.U32(size >= kMax32 ? kMax32 : static_cast<uint32_t>(size));
    w.U32(offset >= kMax32 ? kMax32 : static_cast<uint32_t>(offset));
    w.U16(0);
    return out;
}

}  // namespace platform::zip
