/*
 * Writes an archive entry as a local header, its encoded data and, where needed, a data
 * descriptor. Write streams the data straight to the volume sink, while Encode makes the encoded
 * bytes in memory for WriteEncoded to put out later. Both writing paths go through Begin, which
 * marks the record and writes a provisional header, and End, which fills in sizes and CRC-32 and
 * patches that header if it can still be reached. The Zip64 and descriptor choices made at the
 * start must reach End unchanged.
 */
#include "platform/zip/ZipEntryWriter.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipAesKeyBatch.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipDeflateJoiner.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEncryption.h"
#include "platform/zip/ZipWholeDeflate.h"

namespace platform::zip {

namespace {

// Files from this size on get Zip64 sizes in their local header: compressed data may come out
// a little larger than the file, and a file may grow while it is read.
constexpr uint64_t kZip64Threshold = 0xF0000000u;

// The largest demand wins: a deflated Zip64 entry gives max(20, 45) = 45 and a bzip2 one 46 with
// or without Zip64, unless the encryption asks for more.
uint16_t VersionNeeded(const ZipEntryRecord& e, const ZipEncryption& encryption, bool zip64) {
    uint16_t version = e.method == ArchiveCompression::store ? 10 : 20;
    if (zip64)
        version = std::max<uint16_t>(version, 45);
    if (e.method == ArchiveCompression::bzip2)
        version = std::max<uint16_t>(version, 46);
    return std::max(version, encryption.VersionNeeded());
}

// zip64 must be the choice the local header was built with. The descriptor takes 4 + 4 + 4 + 4 =
// 16 bytes, or 4 + 4 + 8 + 8 = 24 with Zip64; KeepTogether is told so before the write, to keep it
// from being split between volumes.
void WriteDataDescriptor(ZipVolumeSink& sink, const ZipEntryRecord& e, bool zip64) {
    std::string dd;
    ByteWriter w(dd);
    w.U32(kDataDescriptorSig).U32(e.crc32);
    if (zip64)
        w.U64(e.compressedSize).U64(e.uncompressedSize);
    else
        w.U32(static_cast<uint32_t>(e.compressedSize)).U32(static_cast<uint32_t>(e.uncompressedSize));
    sink.KeepTogether(dd.size());
    sink.Write(reinterpret_cast<const uint8_t*>(dd.data()), dd.size());
}

}  // namespace

ZipWriteCache::ZipWriteCache(unsigned threads) : m_threads(threads) {}

ZipWriteCache::~ZipWriteCache() = default;

// At least 4096 bytes, so that a size of 0 cannot lead to an empty read, which the read loop would
// take for the end of the data.
std::vector<uint8_t>& ZipWriteCache::Buffer(size_t size) {
    m_buffer.resize(std::max<size_t>(size, 4096));
    return m_buffer;
}

ZipDeflater& ZipWriteCache::Deflater(int level) {
    if (!m_deflater)
        m_deflater = std::make_unique<ZipDeflater>(level);
    return *m_deflater;
}

ZipWholeDeflater& ZipWriteCache::WholeDeflater() {
    if (!m_wholeDeflater)
        m_wholeDeflater = std::make_unique<ZipWholeDeflater>();
    return *m_wholeDeflater;
}

ZipDeflateJoiner& ZipWriteCache::Joiner() {
    if (!m_joiner)
        m_joiner = std::make_unique<ZipDeflateJoiner>();
    return *m_joiner;
}

ZipDeflateWorkers* ZipWriteCache::Workers() {
    if (m_threads < 2)
        return nullptr;
    if (!m_workers)
        m_workers = std::make_unique<ZipDeflateWorkers>(m_threads);
    return m_workers->Threads() > 0 ? m_workers.get() : nullptr;
}

ZipAesKeySource& ZipWriteCache::AesKeys() {
    if (!m_aesKeys)
        m_aesKeys = std::make_unique<ZipAesKeyBatch>();
    return *m_aesKeys;
}

// compressed must include the encryption's overhead, or the unsigned subtraction wraps. With an
// overhead of 12, 112 bytes made from 100 leave 100 >= 100: a tie counts in favour of storing.
bool StoringPays(ArchiveCompression method, ArchiveEncryption encryption, uint64_t compressed, uint64_t plain) {
    return method != ArchiveCompression::store && compressed - ZipEncryption::Of(encryption).Overhead() >= plain;
}

bool ZipEntryWriter::MarksDescriptor(const ZipVolumeSink& sink, ArchiveEncryption encryption) {
    // An entry may still end in a later volume, which leaves its header in one that can no longer
    // be patched: the header announces a data descriptor until the entry is written.
    return ZipEncryption::Of(encryption).NeedsDataDescriptor() || !sink.CanRewrite() || sink.MayChangeVolume();
}

namespace {

// The record's fields that its settings decide, before its header is built.
void Mark(ZipEntryRecord& e, const ZipWriteSettings& settings, bool descriptor, bool zip64) {
    const ZipEncryption& encryption = ZipEncryption::Of(settings.encryption);
    // Set before the encryption's Mark, which needs the compression method; the descriptor bit is
    // added after it, because that Mark writes the flag word.
    e.method = settings.method;
    encryption.Mark(e);
    if (descriptor)
        e.flag |= kFlagDataDescriptor;
    e.versionNeeded = VersionNeeded(e, encryption, zip64);
}

// A volume-less end of the stack: the bytes kept in memory.
class ZipMemoryOutStream : public ZipOutStream {
public:
    explicit ZipMemoryOutStream(std::vector<uint8_t>& out) : m_out(out) {}
    void Write(const uint8_t* data, size_t size) override { m_out.insert(m_out.end(), data, data + size); }
    void Finish() override {}

private:
    std::vector<uint8_t>& m_out;
};

struct Encoded {
    uint64_t plainSize = 0;
    uint32_t contentCrc = 0;
};

// The entry's data through its stack (CRC-32 and size, compression, encryption) into out.
Encoded EncodeData(const ZipEntryRecord& e, ZipInStream& data, uint64_t sizeHint, bool zip64,
                   const ZipWriteSettings& settings, size_t bufferSize, ZipProgress& progress, ZipOutStream& out) {
    const ZipEncryption& encryption = ZipEncryption::Of(settings.encryption);
    // The stack is built from out upwards, as each layer writes into the one below. The record
    // must already have been through Mark, since the encryptor is made from it.
    const std::unique_ptr<ZipOutStream> encryptor = encryption.Encryptor(out, e, settings.password, settings.aesKeys);
    ZipWriteCache ownCache;
    // The cache has no lock and hands out references to its own buffer and tools, so entries
    // encoded at the same time need a cache each.
    ZipWriteCache& cache = settings.cache ? *settings.cache : ownCache;
    // a file read whole (most are, and every file made ahead) is deflated in one call, on whichever
    // thread writes it; a larger one in blocks, on the workers where there are some
    const bool whole = e.method == ArchiveCompression::deflate && sizeHint <= kWholeDeflateLimit;
    const bool inBlocks = e.method == ArchiveCompression::deflate && !whole;
    ZipDeflateWorkers* workers = inBlocks ? cache.Workers() : nullptr;
    std::unique_ptr<ZipOutStream> compressor;
    std::function<uint32_t()> blocksCrc;  // the blocks' CRC-32s combined, where they count it
    if (whole) {
        compressor = std::make_unique<ZipWholeDeflateOutStream>(*encryptor, settings.level, cache.WholeDeflater(),
                                                                cache.Deflater(settings.level), sizeHint);
    } else if (workers) {
        auto parallel = std::make_unique<ZipParallelDeflateOutStream>(*encryptor, settings.level, *workers);
        // The raw pointer stays good after the move below, because compressor owns the stream
        // until the function returns.
        blocksCrc = [stream = parallel.get()] { return stream->Crc(); };
        compressor = std::move(parallel);
    } else if (inBlocks && settings.deflateInBlocks) {
        auto serial = std::make_unique<ZipBlockDeflateOutStream>(*encryptor, settings.level, cache.WholeDeflater(),
                                                                 cache.Joiner());
        blocksCrc = [stream = serial.get()] { return stream->Crc(); };
        compressor = std::move(serial);
    } else {
        ZipDeflater* deflater = e.method == ArchiveCompression::deflate ? &cache.Deflater(settings.level) : nullptr;
        compressor = MakeCompressor(e.method, settings.level, *encryptor, deflater);
    }
    ZipCrcOutStream plain(*compressor, !blocksCrc);

    std::vector<uint8_t>& buffer = cache.Buffer(bufferSize);
    for (;;) {
        const size_t n = data.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        // Tested before the bytes go on: without Zip64 the sizes are written in 32 bits. A file
        // announced just under kZip64Threshold may grow a little, but a total that reaches kMax32
        // ends the entry with an exception.
        if (!zip64 && plain.Size() + n >= kMax32)
            throw CZipException(CZipException::tooLarge, e.name + " creció mientras se leía");
        plain.Write(buffer.data(), n);
        progress.Step(n);
    }
    // From the top down: the compressor pushes its last bytes into the encryptor, which can only
    // then close its own output.
    compressor->Finish();
    encryptor->Finish();
    return {plain.Size(), blocksCrc ? blocksCrc() : plain.Crc()};
}

}  // namespace

bool ZipEntryWriter::Begin(ZipEntryRecord& e, bool zip64, const ZipWriteSettings& settings) {
    const bool descriptor = MarksDescriptor(m_sink, settings.encryption);
    Mark(e, settings, descriptor, zip64);
    const std::string header = BuildLocalHeader(e, zip64);
    // Comes before the position is taken, because it may start a new volume, and the offset and
    // disk number must be those of the place where the header lands.
    m_sink.KeepTogether(header.size());
    e.localHeaderOffset = m_sink.Position();
    e.diskStart = m_sink.VolumeNumber();
    m_sink.Write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    return descriptor;
}

ZipEntryRecord ZipEntryWriter::End(ZipEntryRecord e, bool zip64, bool descriptor, const ZipWriteSettings& settings,
                                   uint64_t plainSize, uint32_t contentCrc, uint64_t compressedSize,
                                   bool& worthStoring) {
    const ZipEncryption& encryption = ZipEncryption::Of(settings.encryption);
    // Outside these two cases a descriptor was announced only because the volume might change, so
    // it can still be withdrawn.
    const bool descriptorAlways = encryption.NeedsDataDescriptor() || !m_sink.CanRewrite();
    e.uncompressedSize = plainSize;
    e.compressedSize = compressedSize;
    e.contentCrc = contentCrc;
    e.crc32 = encryption.StoresCrc(e) ? e.contentCrc : 0;
    worthStoring = StoringPays(e.method, settings.encryption, e.compressedSize, e.uncompressedSize);

    const bool headerAtHand = m_sink.CanRewrite() && e.diskStart == m_sink.VolumeNumber();
    // The entry stayed in one volume, so its sizes go into the header instead. The flag is cleared
    // before the header is rebuilt, and the returned record carries it cleared too.
    if (descriptor && !descriptorAlways && headerAtHand) {
        descriptor = false;
        e.flag &= static_cast<uint16_t>(~kFlagDataDescriptor);
    }
    // patched before the descriptor, which may start the next volume and leave the header's behind
    if (headerAtHand) {
        // The same zip64 value as in Begin keeps the new header as long as the old one; a longer
        // one would overwrite the start of the data.
        const std::string patched = BuildLocalHeader(e, zip64);
        m_sink.PatchAt(e.localHeaderOffset, reinterpret_cast<const uint8_t*>(patched.data()), patched.size());
    }
    if (descriptor)
        WriteDataDescriptor(m_sink, e, zip64);
    return e;
}

ZipEntryRecord ZipEntryWriter::Write(ZipEntryRecord e, ZipInStream& data, uint64_t sizeHint,
                                     const ZipWriteSettings& settings, size_t bufferSize, ZipProgress& progress,
                                     bool& worthStoring) {
    worthStoring = false;
    const bool zip64 = sizeHint >= kZip64Threshold;
    const bool descriptor = Begin(e, zip64, settings);
    // Sits below the encryptor and starts after the header is out, so it counts the encoded data
    // alone, encryption overhead included.
    ZipCountingOutStream counter(m_sink);
    const Encoded encoded = EncodeData(e, data, sizeHint, zip64, settings, bufferSize, progress, counter);
    return End(std::move(e), zip64, descriptor, settings, encoded.plainSize, encoded.contentCrc, counter.Count(),
               worthStoring);
}

// settings and sizeHint must match those given to Encode: the record is marked afresh from them,
// while the bytes are already compressed and encrypted.
ZipEntryRecord ZipEntryWriter::WriteEncoded(ZipEntryRecord e, const ZipEncodedData& data, uint64_t sizeHint,
                                            const ZipWriteSettings& settings, bool& worthStoring) {
    worthStoring = false;
    const bool zip64 = sizeHint >= kZip64Threshold;
    const bool descriptor = Begin(e, zip64, settings);
    m_sink.Write(data.bytes.data(), data.bytes.size());
    return End(std::move(e), zip64, descriptor, settings, data.plainSize, data.contentCrc, data.bytes.size(),
               worthStoring);
}

// Marks its own copy of the record and touches no sink, so the caller supplies the descriptor
// choice, which must agree with what MarksDescriptor gives when the entry is written.
void ZipEntryWriter::Encode(ZipEntryRecord e, ZipInStream& data, uint64_t sizeHint, const ZipWriteSettings& settings,
                            bool descriptor, size_t bufferSize, ZipProgress& progress, ZipEncodedData& encoded) {
    const bool zip64 = sizeHint >= kZip64Threshold;
    Mark(e, settings, descriptor, zip64);
    encoded.bytes.clear();
    // room for data that does not compress (deflate's stored blocks, encryption's bytes): the
    // bytes are not copied as they grow, and only those written are touched
    encoded.bytes.reserve(MaxEncodedSize(sizeHint));
    ZipMemoryOutStream out(encoded.bytes);
    const Encoded made = EncodeData(e, data, sizeHint, zip64, settings, bufferSize, progress, out);
    encoded.plainSize = made.plainSize;
    encoded.contentCrc = made.contentCrc;
}

}  // namespace platform::zip
