#pragma once
// Deflate and inflate of an entry held whole in memory, in one call each (libdeflate), for the
// small entries that are most of a workstation's files and for every file the archive's workers
// read whole ahead: markedly faster than zlib's streams at the same level, and any inflater reads
// the result. Larger files are deflated in blocks (ZipDeflateWorkers.h), each block by this
// one-call deflate; where no blocks are made they keep zlib's streams (ZipDeflate.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/zip/ZipStream.h"

struct libdeflate_compressor;

namespace platform::zip {

class ZipDeflater;

// Entries of at most this many plain bytes are deflated whole: the files the archive's workers
// read whole ahead (ArchiveAddAhead::kLargerFile), and the writing thread deflates them the same
// way, so that the bytes are the same whoever made them. An entry written whole that turns out
// longer (a file that grew while it was read) goes on in zlib's stream, so the bytes depend on the
// data alone.
// (Larger ones go in blocks on every worker: 4 MiB held per thread cost more memory than the
// one-call deflate saved over the blocks.)
inline constexpr size_t kWholeDeflateLimit = 1024 * 1024;

// Entries of at most this many plain bytes are read whole and inflated in one call; larger ones
// go through zlib's stream, which holds a window instead of the whole entry.
inline constexpr size_t kWholeInflateLimit = 256 * 1024;

// A compressor at one level, kept from entry to entry (setting one up allocates several hundred
// KiB), with the buffers an entry is gathered and deflated in, kept grown to the largest entry
// deflated whole (up to kWholeDeflateLimit and its deflated bound, about 2 MiB): one per thread
// that writes or makes entries, however many files pass through it.
class ZipWholeDeflater {
public:
    ZipWholeDeflater();
    ~ZipWholeDeflater();
    ZipWholeDeflater(const ZipWholeDeflater&) = delete;
    ZipWholeDeflater& operator=(const ZipWholeDeflater&) = delete;

    // Deflates data into out (replacing what it held) at level: -1 or anything outside 0..9 is
    // zlib's default, 6; the others are zlib's levels, the same trade of time for size.
    void Deflate(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);
    // The same into the front of out, which is grown (never shrunk) to the most the data can take
    // plus room bytes; returns how many bytes were made. For buffers kept from call to call.
    size_t DeflateInto(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out, size_t room);

private:
    friend class ZipWholeDeflateOutStream;

    libdeflate_compressor* m_compressor = nullptr;
    int m_level = -2;
    // the bytes gathered for the entry being written, and its deflated bytes (kept for the next)
    std::vector<uint8_t> m_gathered;
    std::vector<uint8_t> m_out;
};

// Gathers an entry's plain bytes and deflates them in one call when it is finished; past
// kWholeDeflateLimit it hands them on to zlib's stream (streamDeflater) and streams the rest.
class ZipWholeDeflateOutStream : public ZipOutStream {
public:
    // Both deflaters must outlive the stream and serve no other meanwhile. sizeHint: the bytes
    // expected, room gathered for at once.
    ZipWholeDeflateOutStream(ZipOutStream& next, int level, ZipWholeDeflater& deflater, ZipDeflater& streamDeflater,
                             uint64_t sizeHint = 0);
    ~ZipWholeDeflateOutStream() override;
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

private:
    ZipOutStream& m_next;
    int m_level;
    ZipWholeDeflater& m_deflater;
    ZipDeflater& m_streamDeflater;
    std::unique_ptr<ZipOutStream> m_stream;  // once the entry passed the limit
};

// Inflates the raw deflate data in (entry name's) into out, which is resized to exactly `size`
// bytes (the entry's plain size, at most kWholeInflateLimit). Throws CZipException badZipFile for
// invalid data and for data that holds more or fewer bytes than size.
void InflateWhole(const uint8_t* in, size_t inSize, size_t size, const std::string& name, std::vector<uint8_t>& out);

// The CRC-32 of data, continuing crc.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace platform::zip
