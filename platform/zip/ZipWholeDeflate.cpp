/*
 * Compresses and expands entries in single libdeflate calls over buffers that are reused between
 * entries. The output stream collects plain bytes in the deflater's buffer and compresses them at
 * Finish, or changes over to a zlib stream for good once they pass the limit. Because that buffer
 * lives in the deflater and not in the stream, two streams must not use one deflater at the same
 * time. Inflating keeps a decompressor per thread and checks the result against the expected size.
 */
#include "platform/zip/ZipWholeDeflate.h"

#include <algorithm>
#include <libdeflate.h>

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflate.h"

namespace platform::zip {

namespace {

// Level 12 or -1 becomes 6, while 0 and 9 stay as they are.
int WholeLevel(int level) { return level < 0 || level > 9 ? 6 : level; }

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

ZipWholeDeflater::ZipWholeDeflater() = default;

ZipWholeDeflater::~ZipWholeDeflater() {
    if (m_compressor)
        libdeflate_free_compressor(m_compressor);
}

void ZipWholeDeflater::Deflate(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out) {
    // DeflateInto leaves out at its grown size, and the resize then cuts it to the bytes made.
    out.resize(DeflateInto(data, size, level, out, 0));
}

size_t ZipWholeDeflater::DeflateInto(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out,
                                     size_t room) {
    level = WholeLevel(level);
    // The compressor is bound to its level, so another level needs a new one. If allocation fails
    // the pointer is left null, and the next call tries again whatever m_level says.
    if (!m_compressor || level != m_level) {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
        m_compressor = libdeflate_alloc_compressor(level);
        if (!m_compressor)
            throw CZipException(CZipException::generic, "no se pudo iniciar la compresión");
        m_level = level;
    }
    const size_t bound = libdeflate_deflate_compress_bound(m_compressor, size);
    if (out.size() < bound + room)
        out.resize(bound + room);
    // The compressor is given bound and not the whole buffer, so at least room bytes stay free
    // behind the result for the caller.
    const size_t made = libdeflate_deflate_compress(m_compressor, data, size, out.data(), bound);
    // Even empty input deflates to some bytes, so 0 can only mean failure.
    if (made == 0)
        throw CZipException(CZipException::generic, "falló la compresión");
    return made;
}

ZipWholeDeflateOutStream::ZipWholeDeflateOutStream(ZipOutStream& next, int level, ZipWholeDeflater& deflater,
                                                   ZipDeflater& streamDeflater, uint64_t sizeHint)
    : m_next(next), m_level(level), m_deflater(deflater), m_streamDeflater(streamDeflater) {
    // An entry given up before Finish may have left bytes here; clearing drops them but keeps the
    // capacity.
    m_deflater.m_gathered.clear();
    // a file read whole is gathered without being copied as it grows
    m_deflater.m_gathered.reserve(static_cast<size_t>(std::min<uint64_t>(sizeHint, kWholeDeflateLimit)));
}

ZipWholeDeflateOutStream::~ZipWholeDeflateOutStream() = default;

void ZipWholeDeflateOutStream::Write(const uint8_t* data, size_t size) {
    if (m_stream) {
        m_stream->Write(data, size);
        return;
    }
    std::vector<uint8_t>& gathered = m_deflater.m_gathered;
    // An entry of exactly 1048576 bytes is still gathered; one more byte starts the stream.
    if (gathered.size() + size <= kWholeDeflateLimit) {
        gathered.insert(gathered.end(), data, data + size);
        return;
    }
    // The gathered bytes must go in before the new ones to keep the entry's order. From here on
    // m_stream is set, so later writes and Finish go straight to it.
    m_stream = std::make_unique<ZipDeflateOutStream>(m_next, m_level, m_streamDeflater);
    m_stream->Write(gathered.data(), gathered.size());
    gathered.clear();
    m_stream->Write(data, size);
}

void ZipWholeDeflateOutStream::Finish() {
    if (m_stream) {
        m_stream->Finish();
        return;
    }
    std::vector<uint8_t>& gathered = m_deflater.m_gathered;
    // (the output buffer keeps its size: it is not cleared again for the next entry)
    const size_t made = m_deflater.DeflateInto(gathered.data(), gathered.size(), m_level, m_deflater.m_out, 0);
    gathered.clear();
    // The count is made and not m_out.size(), since the buffer may still be as large as an earlier
    // entry needed.
    m_next.Write(m_deflater.m_out.data(), made);
}

void InflateWhole(const uint8_t* in, size_t inSize, size_t size, const std::string& name, std::vector<uint8_t>& out) {
    // one per thread: an extraction inflates entry after entry on each of its threads
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor;
    if (!decompressor) {
        decompressor.reset(libdeflate_alloc_decompressor());
        if (!decompressor)
            throw CZipException(CZipException::generic, "no se pudo iniciar la descompresión");
    }
    out.resize(size);
    size_t used = 0;
    size_t made = 0;
    // the bytes after the end of the data are not looked at, as zlib's stream leaves them
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(decompressor.get(), in, inSize, out.data(), size, &used, &made);
    // Output that does not fit in size bytes means the header's size is too small.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        throw CZipException(CZipException::badZipFile, name + " contiene más datos de los que dice su cabecera");
    if (result != LIBDEFLATE_SUCCESS)
        throw CZipException(CZipException::badZipFile, "los datos comprimidos no son válidos");
    // Asking for made lets libdeflate report success on short output, so this comparison is what
    // catches an entry with too few bytes.
    if (made != size)
        throw CZipException(CZipException::badZipFile, name + " contiene menos datos de los que dice su cabecera");
}

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) { return libdeflate_crc32(crc, data, size); }

}  // namespace platform::zip
