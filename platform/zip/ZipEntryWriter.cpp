#include "platform/zip/ZipEntryWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipCentralDirectory.h"
#include "platform/zip/ZipCompression.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEncryption.h"

namespace platform::zip {

namespace {

// Files from this size on get Zip64 sizes in their local header: compressed data may come out
// a little larger than the file, and a file may grow while it is read.
constexpr uint64_t kZip64Threshold = 0xF0000000u;

uint16_t VersionNeeded(const ZipEntryRecord& e, const ZipEncryption& encryption, bool zip64) {
    uint16_t version = e.method == ArchiveCompression::store ? 10 : 20;
    if (zip64)
        version = std::max<uint16_t>(version, 45);
    if (e.method == ArchiveCompression::bzip2)
        version = std::max<uint16_t>(version, 46);
    return std::max(version, encryption.VersionNeeded());
}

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

std::vector<uint8_t>& ZipWriteCache::Buffer(size_t size) {
    m_buffer.resize(std::max<size_t>(size, 4096));
    return m_buffer;
}

ZipDeflater& ZipWriteCache::Deflater(int level) {
    if (!m_deflater)
        m_deflater = std::make_unique<ZipDeflater>(level);
    return *m_deflater;
}

ZipDeflateWorkers* ZipWriteCache::Workers() {
    if (m_threads < 2)
        return nullptr;
    if (!m_workers)
        m_workers = std::make_unique<ZipDeflateWorkers>(m_threads);
    return m_workers->Threads() > 0 ? m_workers.get() : nullptr;
}

ZipEntryRecord ZipEntryWriter::Write(ZipEntryRecord e, ZipInStream& data, uint64_t sizeHint,
                                     const ZipWriteSettings& settings, size_t bufferSize, ZipProgress& progress,
                                     bool& worthStoring) {
    worthStoring = false;
    const bool zip64 = sizeHint >= kZip64Threshold;
    const ZipEncryption& encryption = ZipEncryption::Of(settings.encryption);
    // An entry may still end in a later volume, which leaves its header in one that can no
    // longer be patched: the header announces a data descriptor until the entry is written.
    const bool descriptorAlways = encryption.NeedsDataDescriptor() || !m_sink.CanRewrite();
    bool descriptor = descriptorAlways || m_sink.MayChangeVolume();

    e.method = settings.method;
    encryption.Mark(e);
    if (descriptor)
        e.flag |= kFlagDataDescriptor;
    e.versionNeeded = VersionNeeded(e, encryption, zip64);
    const std::string header = BuildLocalHeader(e, zip64);
    m_sink.KeepTogether(header.size());
    e.localHeaderOffset = m_sink.Position();
    e.diskStart = m_sink.VolumeNumber();
    m_sink.Write(reinterpret_cast<const uint8_t*>(header.data()), header.size());

    // the stack, from the volume up
    ZipCountingOutStream counter(m_sink);
    const std::unique_ptr<ZipOutStream> encryptor = encryption.Encryptor(counter, e, settings.password, settings.aesKeys);
    ZipWriteCache ownCache;
    ZipWriteCache& cache = settings.cache ? *settings.cache : ownCache;
    // a file of one block gains nothing from the workers
    ZipDeflateWorkers* workers =
        e.method == ArchiveCompression::deflate && sizeHint > kDeflateBlockSize ? cache.Workers() : nullptr;
    std::unique_ptr<ZipOutStream> compressor;
    ZipParallelDeflateOutStream* blocks = nullptr;
    if (workers) {
        auto parallel = std::make_unique<ZipParallelDeflateOutStream>(*encryptor, settings.level, *workers);
        blocks = parallel.get();
        compressor = std::move(parallel);
    } else {
        ZipDeflater* deflater = e.method == ArchiveCompression::deflate ? &cache.Deflater(settings.level) : nullptr;
        compressor = MakeCompressor(e.method, settings.level, *encryptor, deflater);
    }
    ZipCrcOutStream plain(*compressor, blocks == nullptr);

    std::vector<uint8_t>& buffer = cache.Buffer(bufferSize);
    for (;;) {
        const size_t n = data.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (!zip64 && plain.Size() + n >= kMax32)
            throw CZipException(CZipException::tooLarge, e.name + " grew while it was read");
        plain.Write(buffer.data(), n);
        progress.Step(n);
    }
    compressor->Finish();
    encryptor->Finish();

    e.uncompressedSize = plain.Size();
    e.compressedSize = counter.Count();
    e.contentCrc = blocks ? blocks->Crc() : plain.Crc();
    e.crc32 = encryption.StoresCrc(e) ? e.contentCrc : 0;
    worthStoring = e.method != ArchiveCompression::store && e.compressedSize - encryption.Overhead() >= e.uncompressedSize;

    const bool headerAtHand = m_sink.CanRewrite() && e.diskStart == m_sink.VolumeNumber();
    if (descriptor && !descriptorAlways && headerAtHand) {
        descriptor = false;
        e.flag &= static_cast<uint16_t>(~kFlagDataDescriptor);
    }
    // patched before the descriptor, which may start the next volume and leave the header's behind
    if (headerAtHand) {
        const std::string patched = BuildLocalHeader(e, zip64);
        m_sink.PatchAt(e.localHeaderOffset, reinterpret_cast<const uint8_t*>(patched.data()), patched.size());
    }
    if (descriptor)
        WriteDataDescriptor(m_sink, e, zip64);
    return e;
}

}  // namespace platform::zip
