#pragma once
// The compression layer: store, deflate (zlib) and bzip2 (libbz2), in both directions.

#include <cstdint>
#include <memory>

#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipStream.h"

namespace platform::zip {

bool IsSupportedMethod(ArchiveCompression method);

class ZipDeflater;

// A layer that compresses what is written to it into next. level: -1 the method's default, 1..9.
// deflater, when given, is the deflate state to reuse (it must outlive the layer).
std::unique_ptr<ZipOutStream> MakeCompressor(ArchiveCompression method, int level, ZipOutStream& next,
                                             ZipDeflater* deflater = nullptr);

// A layer that reads compressed data from source and gives the plain bytes. A stream that ends
// early or holds invalid data throws CZipException badZipFile.
std::unique_ptr<ZipInStream> MakeDecompressor(ArchiveCompression method, ZipInStream& source);

// The largest expansion the method can produce from one compressed byte (for sizes that lie);
// 0 when the method sets no useful bound.
uint64_t MaxExpansion(ArchiveCompression method);

}  // namespace platform::zip
