#include "platform/zip/ZipDeflate.h"

#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

ZipDeflateOutStream::ZipDeflateOutStream(ZipOutStream& next, int level) : m_next(next), m_out(kBufferSize) {
    if (level < 0 || level > 9)
        level = Z_DEFAULT_COMPRESSION;
    if (deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CZipException(CZipException::generic, "deflate cannot start");
}

ZipDeflateOutStream::~ZipDeflateOutStream() { deflateEnd(&m_z); }

void ZipDeflateOutStream::Write(const uint8_t* data, size_t size) {
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = static_cast<uInt>(size);
    Run(Z_NO_FLUSH);
}

void ZipDeflateOutStream::Finish() {
    m_z.next_in = nullptr;
    m_z.avail_in = 0;
    Run(Z_FINISH);
}

void ZipDeflateOutStream::Run(int flush) {
    for (;;) {
        m_z.next_out = m_out.data();
        m_z.avail_out = static_cast<uInt>(m_out.size());
        const int rc = deflate(&m_z, flush);
        if (rc == Z_STREAM_ERROR)
            throw CZipException(CZipException::generic, "deflate failed");
        const size_t produced = m_out.size() - m_z.avail_out;
        if (produced > 0)
            m_next.Write(m_out.data(), produced);
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0))
            return;
    }
}

ZipInflateInStream::ZipInflateInStream(ZipInStream& source) : m_source(source), m_in(kBufferSize) {
    if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
        throw CZipException(CZipException::generic, "inflate cannot start");
}

ZipInflateInStream::~ZipInflateInStream() { inflateEnd(&m_z); }

size_t ZipInflateInStream::Read(uint8_t* data, size_t size) {
    if (m_ended || size == 0)
        return 0;
    m_z.next_out = data;
    m_z.avail_out = static_cast<uInt>(size);
    while (m_z.avail_out == size) {
        if (m_z.avail_in == 0) {
            m_z.next_in = m_in.data();
            m_z.avail_in = static_cast<uInt>(m_source.Read(m_in.data(), m_in.size()));
            if (m_z.avail_in == 0)
                throw CZipException(CZipException::badZipFile, "the compressed data ends early");
        }
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw CZipException(CZipException::badZipFile, "invalid compressed data");
    }
    return size - m_z.avail_out;
}

}  // namespace platform::zip
