#include "platform/zip/ZipCompression.h"

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipBzip2.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

namespace {

class StoreOutStream : public ZipOutStream {
public:
    explicit StoreOutStream(ZipOutStream& next) : m_next(next) {}
    void Write(const uint8_t* data, size_t size) override { m_next.Write(data, size); }
    void Finish() override {}

private:
    ZipOutStream& m_next;
};

class StoreInStream : public ZipInStream {
public:
    explicit StoreInStream(ZipInStream& source) : m_source(source) {}
    size_t Read(uint8_t* data, size_t size) override { return m_source.Read(data, size); }

private:
    ZipInStream& m_source;
};

}  // namespace

bool IsSupportedMethod(uint16_t method) {
    return method == kMethodStore || method == kMethodDeflate || method == kMethodBzip2;
}

std::unique_ptr<ZipOutStream> MakeCompressor(uint16_t method, int level, ZipOutStream& next) {
    switch (method) {
    case kMethodStore: return std::make_unique<StoreOutStream>(next);
    case kMethodDeflate: return std::make_unique<ZipDeflateOutStream>(next, level);
    case kMethodBzip2: return std::make_unique<ZipBzip2OutStream>(next, level);
    default: throw CZipException(CZipException::unsupported, "compression method " + std::to_string(method));
    }
}

std::unique_ptr<ZipInStream> MakeDecompressor(uint16_t method, ZipInStream& source) {
    switch (method) {
    case kMethodStore: return std::make_unique<StoreInStream>(source);
    case kMethodDeflate: return std::make_unique<ZipInflateInStream>(source);
    case kMethodBzip2: return std::make_unique<ZipBzip2InStream>(source);
    default: throw CZipException(CZipException::unsupported, "compression method " + std::to_string(method));
    }
}

uint64_t MaxExpansion(uint16_t method) {
    switch (method) {
    case kMethodStore: return 1;
    case kMethodDeflate: return 1032;  // a 258-byte match in about two bits
    default: return 0;
    }
}

}  // namespace platform::zip
