/*
 * Wraps zlib's deflate and inflate as stream layers for raw deflate data. The writing layer runs
 * its input through a ZipDeflater, its own or a borrowed one, and passes the output on buffer by
 * buffer; Finish must follow the last Write, or the final block is missing. The reading layer
 * pulls from its source only when its input buffer is empty.
 */
#include "platform/zip/ZipDeflate.h"

#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {
constexpr size_t kDeflateBufferSize = 1 << 16;

int NormalLevel(int level) { return level < 0 || level > 9 ? Z_DEFAULT_COMPRESSION : level; }

}  // namespace

ZipDeflater::ZipDeflater(int level) : m_out(kDeflateBufferSize) { Init(NormalLevel(level)); }

ZipDeflater::~ZipDeflater() { deflateEnd(&m_z); }

void ZipDeflater::Init(int level) {
    // Negative window bits make zlib leave out its header and checksum.
    if (deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CZipException(CZipException::generic, "no se pudo iniciar la compresión");
    m_level = level;
    // A state just set up needs no deflateReset, so the first Start at the same level skips it.
    m_fresh = true;
}

void ZipDeflater::Start(int level) {
    level = NormalLevel(level);
    if (level != m_level) {
        deflateEnd(&m_z);
        m_z = z_stream{};
        Init(level);
    } else if (!m_fresh && deflateReset(&m_z) != Z_OK) {
        throw CZipException(CZipException::generic, "no se pudo iniciar la compresión");
    }
    m_fresh = false;
}

// m_own is built before m_deflater is bound to it, which rests on their order in the class.
ZipDeflateOutStream::ZipDeflateOutStream(ZipOutStream& next, int level)
    : m_next(next), m_own(std::make_unique<ZipDeflater>(level)), m_deflater(*m_own) {
    m_deflater.Start(level);
}

ZipDeflateOutStream::ZipDeflateOutStream(ZipOutStream& next, int level, ZipDeflater& deflater)
    : m_next(next), m_deflater(deflater) {
    m_deflater.Start(level);
}

ZipDeflateOutStream::~ZipDeflateOutStream() = default;

void ZipDeflateOutStream::Write(const uint8_t* data, size_t size) {
    z_stream& z = m_deflater.Stream();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    Run(Z_NO_FLUSH);
}

void ZipDeflateOutStream::Finish() {
    z_stream& z = m_deflater.Stream();
    z.next_in = nullptr;
    z.avail_in = 0;
    Run(Z_FINISH);
}

void ZipDeflateOutStream::Run(int flush) {
    z_stream& z = m_deflater.Stream();
    std::vector<uint8_t>& out = m_deflater.OutBuffer();
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&z, flush);
        // Z_BUF_ERROR passes: it only means that this call could make no progress, as when the one
        // before had filled the buffer exactly and nothing was left.
        if (rc == Z_STREAM_ERROR)
            throw CZipException(CZipException::generic, "falló la compresión");
        const size_t produced = out.size() - z.avail_out;
        if (produced > 0)
            m_next.Write(out.data(), produced);
        // Without Z_FINISH, a full buffer may hide more output: if 65536 bytes came out, another
        // round is needed even with no input left. With Z_FINISH, only Z_STREAM_END tells that the
        // final block is out.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
            return;
    }
}

ZipInflateInStream::ZipInflateInStream(ZipInStream& source) : m_source(source), m_in(kDeflateBufferSize) {
    if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
        throw CZipException(CZipException::generic, "no se pudo iniciar la descompresión");
}

ZipInflateInStream::~ZipInflateInStream() { inflateEnd(&m_z); }

// Returns once at least one byte is out, possibly fewer than asked for, so callers must loop. 0
// for a nonzero size means that the stream has ended.
size_t ZipInflateInStream::Read(uint8_t* data, size_t size) {
    if (m_ended || size == 0)
        return 0;
    m_z.next_out = data;
    m_z.avail_out = static_cast<uInt>(size);
    while (m_z.avail_out == size) {
        bool sourceEnded = false;
        if (m_z.avail_in == 0) {
            m_z.next_in = m_in.data();
            m_z.avail_in = static_cast<uInt>(m_source.Read(m_in.data(), m_in.size()));
            sourceEnded = m_z.avail_in == 0;
        }
        // inflate may have taken in the last compressed bytes with output still to come (a long
        // match, or the end of the stream, in the bits it holds): the data ends early only when it
        // makes nothing more of what it has
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw CZipException(CZipException::badZipFile, "los datos comprimidos no son válidos");
        if (sourceEnded && m_z.avail_out == size)
            throw CZipException(CZipException::badZipFile, "los datos comprimidos terminan antes de tiempo");
    }
    return size - m_z.avail_out;
}

}  // namespace platform::zip
