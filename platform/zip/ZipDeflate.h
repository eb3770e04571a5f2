#pragma once
// Raw deflate streams (no zlib header), as ZIP method 8 stores them.

#include <memory>
#include <vector>
#include <zlib.h>

#include "platform/zip/ZipStream.h"

namespace platform::zip {

// A raw deflate state kept from stream to stream. Setting one up costs a few hundred KiB of
// allocations, which on an archive of many small files outweighs compressing them: an
// archive keeps one and resets it for each entry.
class ZipDeflater {
public:
    // level: -1 or anything outside 0..9 is zlib's default.
    explicit ZipDeflater(int level);
    ~ZipDeflater();
    ZipDeflater(const ZipDeflater&) = delete;
    ZipDeflater& operator=(const ZipDeflater&) = delete;

    // Readies the state for a new stream at level.
    void Start(int level);
    z_stream& Stream() { return m_z; }
    std::vector<uint8_t>& OutBuffer() { return m_out; }

private:
    void Init(int level);

    z_stream m_z{};
    int m_level = 0;
    bool m_fresh = true;  // nothing deflated since the state was set up or reset
    std::vector<uint8_t> m_out;
};

class ZipDeflateOutStream : public ZipOutStream {
public:
    // With a deflater of its own.
    ZipDeflateOutStream(ZipOutStream& next, int level);
    // With the caller's deflater, which must outlive the stream and serve no other meanwhile.
    ZipDeflateOutStream(ZipOutStream& next, int level, ZipDeflater& deflater);
    ~ZipDeflateOutStream() override;
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

private:
    void Run(int flush);

    ZipOutStream& m_next;
    std::unique_ptr<ZipDeflater> m_own;
    ZipDeflater& m_deflater;
};

class ZipInflateInStream : public ZipInStream {
public:
    explicit ZipInflateInStream(ZipInStream& source);
    ~ZipInflateInStream() override;
    size_t Read(uint8_t* data, size_t size) override;

private:
    ZipInStream& m_source;
    z_stream m_z{};
    std::vector<uint8_t> m_in;
    bool m_ended = false;
};

}  // namespace platform::zip
