/*
 * Adapts bzlib's buffer-driven calls to the ZIP streams. Compression is pushed: each Write runs
 * the compressor and passes what it produces to the next stream, and Finish drains the rest.
 * Decompression is pulled: Read refills its input buffer from the source only when bzlib has used
 * it up. Errors from bzlib become CZipException.
 */
#include "platform/zip/ZipBzip2.h"

#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {
constexpr size_t kBzip2BufferSize = 1 << 16;
}

ZipBzip2OutStream::ZipBzip2OutStream(ZipOutStream& next, int level) : m_bzip2(Bzip2()), m_next(next), m_out(kBzip2BufferSize) {
    if (level < 1 || level > 9)
        level = 9;  // bzip2's own default block size
    if (m_bzip2.BZ2_bzCompressInit(&m_bz, level, 0, 0) != BZ_OK)
        throw CZipException(CZipException::generic, "no se pudo iniciar bzip2");
}

ZipBzip2OutStream::~ZipBzip2OutStream() { m_bzip2.BZ2_bzCompressEnd(&m_bz); }

void ZipBzip2OutStream::Write(const uint8_t* data, size_t size) {
    // bzip2 counts its input in unsigned int; feed it in pieces it can count
    while (size > 0) {
        // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
        const size_t piece = std::min<size_t>(size, 1u << 30);
        m_bz.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
        m_bz.avail_in = static_cast<unsigned>(piece);
        Run(BZ_RUN);
        data += piece;
        size -= piece;
    }
}

// Ends the bzip2 data, without which the last block would never come out; the next stream's own
// Finish is not called here.
void ZipBzip2OutStream::Finish() {
    m_bz.next_in = nullptr;
    m_bz.avail_in = 0;
    Run(BZ_FINISH);
}

void ZipBzip2OutStream::Run(int action) {
    for (;;) {
        m_bz.next_out = m_out.data();
        m_bz.avail_out = static_cast<unsigned>(m_out.size());
        const int rc = m_bzip2.BZ2_bzCompress(&m_bz, action);
        if (rc < 0)
            throw CZipException(CZipException::generic, "falló la compresión bzip2");
        const size_t produced = m_out.size() - m_bz.avail_out;
        if (produced > 0)
            m_next.Write(reinterpret_cast<const uint8_t*>(m_out.data()), produced);
        // Running is done once the input is consumed, even if bzlib still holds data for its
        // block; finishing takes as many rounds of the output buffer as it needs until the end of
        // the stream is reported.
        if (action == BZ_FINISH ? rc == BZ_STREAM_END : m_bz.avail_in == 0)
            return;
    }
}

ZipBzip2InStream::ZipBzip2InStream(ZipInStream& source) : m_bzip2(Bzip2()), m_source(source), m_in(kBzip2BufferSize) {
    if (m_bzip2.BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK)
        throw CZipException(CZipException::generic, "no se pudo iniciar bzip2");
}

ZipBzip2InStream::~ZipBzip2InStream() { m_bzip2.BZ2_bzDecompressEnd(&m_bz); }

size_t ZipBzip2InStream::Read(uint8_t* data, size_t size) {
    if (m_ended || size == 0)
        return 0;
    const unsigned want = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
    m_bz.next_out = reinterpret_cast<char*>(data);
    m_bz.avail_out = want;
    // Goes on until at least one byte comes out, since a block may take many refills before it
    // yields any and a return of 0 would read as the end. A result shorter than size is normal.
    while (m_bz.avail_out == want) {
        if (m_bz.avail_in == 0) {
            m_bz.next_in = m_in.data();
            m_bz.avail_in = static_cast<unsigned>(m_source.Read(reinterpret_cast<uint8_t*>(m_in.data()), m_in.size()));
            // The source ran dry before bzip2's own end mark, so the data is cut short.
            if (m_bz.avail_in == 0)
                throw CZipException(CZipException::badZipFile, "los datos comprimidos terminan antes de tiempo");
        }
        const int rc = m_bzip2.BZ2_bzDecompress(&m_bz);
        if (rc == BZ_STREAM_END) {
            m_ended = true;
            break;
        }
        if (rc != BZ_OK)
            throw CZipException(CZipException::badZipFile, "los datos comprimidos no son válidos");
    }
    return want - m_bz.avail_out;
}

}  // namespace platform::zip
