#pragma once
// Writes one entry: its local header, its data through the stack of layers (CRC-32 and size,
// compression, encryption, counting, volume), and its sizes and CRC-32 once they are known
// (patched into the header, or in a data descriptor when the header is out of reach or the
// encryption needs one).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipProgress.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

class ZipAesKeyBatch;
class ZipAesKeySource;
class ZipDeflateJoiner;
class ZipDeflater;
class ZipDeflateWorkers;
class ZipWholeDeflater;

// What the entries of one archive reuse: the read buffer, the deflate states, and the workers
// that deflate a large file in blocks on several cores (made at the first such file).
class ZipWriteCache {
public:
    // threads: how many deflate a large file; 1 keeps everything on the writing thread.
    explicit ZipWriteCache(unsigned threads = 1);
    ~ZipWriteCache();
    ZipWriteCache(const ZipWriteCache&) = delete;
    ZipWriteCache& operator=(const ZipWriteCache&) = delete;

    std::vector<uint8_t>& Buffer(size_t size);
    ZipDeflater& Deflater(int level);
    ZipWholeDeflater& WholeDeflater();
    ZipDeflateJoiner& Joiner();
    // Null when one thread was asked for or none could be started.
    ZipDeflateWorkers* Workers();
    // AES keys derived on this cache's thread, several at a time (a worker's, for small files).
    ZipAesKeySource& AesKeys();

private:
    unsigned m_threads;
    std::vector<uint8_t> m_buffer;
    std::unique_ptr<ZipDeflater> m_deflater;
    std::unique_ptr<ZipWholeDeflater> m_wholeDeflater;
    std::unique_ptr<ZipDeflateJoiner> m_joiner;
    std::unique_ptr<ZipDeflateWorkers> m_workers;
    std::unique_ptr<ZipAesKeyBatch> m_aesKeys;
};

struct ZipWriteSettings {
    ArchiveCompression method = ArchiveCompression::deflate;
    int level = -1;
    ArchiveEncryption encryption = ArchiveEncryption::none;
    std::string_view password;          // must outlive the write
    ZipAesKeySource* aesKeys = nullptr;  // where AES entries take their keys
    ZipWriteCache* cache = nullptr;     // null: the entry sets up its own, on one thread
    // A file larger than one block is deflated in the workers' blocks even where the cache has no
    // workers (on a worker, making a file ahead), so that its bytes are those the writing thread
    // makes with them.
    bool deflateInBlocks = false;
};

// The most bytes the data of `size` plain bytes can take as written: deflate's stored blocks and
// encryption's own bytes when it does not compress.
inline uint64_t MaxEncodedSize(uint64_t size) { return size + size / 256 + 1024; }

// An entry's data as its stack makes it (compressed, encrypted), made ahead of its writing on
// another thread: the bytes as they go to the volume and what the record needs of them.
struct ZipEncodedData {
    std::vector<uint8_t> bytes;
    uint64_t plainSize = 0;
    uint32_t contentCrc = 0;
};

// Whether data compressed with method to compressed bytes (encryption's own bytes included) came
// out no smaller than its plain size: the entry is better stored.
bool StoringPays(ArchiveCompression method, ArchiveEncryption encryption, uint64_t compressed, uint64_t plain);

class ZipEntryWriter {
public:
    explicit ZipEntryWriter(ZipVolumeSink& sink) : m_sink(sink) {}

    // Writes the entry of record (name, times, attributes filled in) with the data read from
    // data to its end; sizeHint (the file's size) decides whether Zip64 sizes are reserved.
    // Returns the finished record; worthStoring is set when the compressed data came out no
    // smaller than the plain data.
    ZipEntryRecord Write(ZipEntryRecord record, ZipInStream& data, uint64_t sizeHint, const ZipWriteSettings& settings,
                         size_t bufferSize, ZipProgress& progress, bool& worthStoring);
    // The same entry with its data made ahead by Encode (with the same settings and a sink that
    // marks records as this one does): the same bytes Write would write.
    ZipEntryRecord WriteEncoded(ZipEntryRecord record, const ZipEncodedData& data, uint64_t sizeHint,
                                const ZipWriteSettings& settings, bool& worthStoring);

    // Makes the data Write would write for record, into encoded, on any thread: descriptor says
    // whether the sink that will take it marks records for a data descriptor (some encryptions
    // depend on it). progress hears each buffer as Write's would.
    static void Encode(ZipEntryRecord record, ZipInStream& data, uint64_t sizeHint, const ZipWriteSettings& settings,
                       bool descriptor, size_t bufferSize, ZipProgress& progress, ZipEncodedData& encoded);
    // Whether a sink marks its records for a data descriptor before their data is written.
    static bool MarksDescriptor(const ZipVolumeSink& sink, ArchiveEncryption encryption);

private:
    bool Begin(ZipEntryRecord& e, bool zip64, const ZipWriteSettings& settings);
    ZipEntryRecord End(ZipEntryRecord e, bool zip64, bool descriptor, const ZipWriteSettings& settings,
                       uint64_t plainSize, uint32_t contentCrc, uint64_t compressedSize, bool& worthStoring);

    ZipVolumeSink& m_sink;
};

}  // namespace platform::zip
