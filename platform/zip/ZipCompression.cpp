/*
 * Turns a compression method into the stream layer that handles it, for writing and for reading,
 * and says how far a method can expand. The layers work on the caller's stream by reference.
 * IsSupportedMethod lets a caller ask first, since both factories throw for a method outside its
 * list.
 */
#include "platform/zip/ZipCompression.h"

#include "platform/zip/CZipException.h"
#include "platform/zip/ZipBzip2.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

namespace {

CZipException Unsupported(ArchiveCompression method) {
    return CZipException(CZipException::unsupported,
                         "método de compresión " + std::to_string(static_cast<uint16_t>(method)));
}

}  // namespace

bool IsSupportedMethod(ArchiveCompression method) {
    using enum ArchiveCompression;
    // Keep this list level with the cases of both factories: a method named here but missing there
    // would pass the check and then throw.
    return method == store || method == deflate || method == bzip2;
}

std::unique_ptr<ZipOutStream> MakeCompressor(ArchiveCompression method, int level, ZipOutStream& next,
                                             ZipDeflater* deflater) {
    switch (method) {
    case ArchiveCompression::store: return std::make_unique<ZipPassOutStream>(next);
    case ArchiveCompression::deflate:
        if (deflater)
            return std::make_unique<ZipDeflateOutStream>(next, level, *deflater);
        return std::make_unique<ZipDeflateOutStream>(next, level);
    case ArchiveCompression::bzip2: return std::make_unique<ZipBzip2OutStream>(next, level);
    default: throw Unsupported(method);
    }
}

std::unique_ptr<ZipInStream> MakeDecompressor(ArchiveCompression method, ZipInStream& source) {
    switch (method) {
    case ArchiveCompression::store: return std::make_unique<ZipPassInStream>(source);
    case ArchiveCompression::deflate: return std::make_unique<ZipInflateInStream>(source);
    case ArchiveCompression::bzip2: return std::make_unique<ZipBzip2InStream>(source);
    default: throw Unsupported(method);
    }
}

uint64_t MaxExpansion(ArchiveCompression method) {
    switch (method) {
    case ArchiveCompression::store: return 1;
    // Four such matches fit in a byte, and 4 * 258 = 1032.
    case ArchiveCompression::deflate: return 1032;  // a 258-byte match in about two bits
    // bzip2 lands here along with unknown methods, so 0 does not mean unsupported.
    default: return 0;
    }
}

}  // namespace platform::zip
