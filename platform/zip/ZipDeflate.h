#pragma once
// Raw deflate streams (no zlib header), as ZIP method 8 stores them.

#include <vector>
#include <zlib.h>

#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipDeflateOutStream : public ZipOutStream {
public:
    ZipDeflateOutStream(ZipOutStream& next, int level);
    ~ZipDeflateOutStream() override;
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

private:
    void Run(int flush);

    ZipOutStream& m_next;
    z_stream m_z{};
    std::vector<uint8_t> m_out;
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
