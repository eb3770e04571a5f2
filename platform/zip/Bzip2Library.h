#pragma once
// libbz2, loaded when an archive first compresses or expands an entry with bzip2 rather than with
// the program: every library linked is mapped and relocated by every process at start, and the
// program's runs deflate.

#include <bzlib.h>

namespace platform::zip {

// The functions the bzip2 streams call, named as libbz2 names them.
struct Bzip2Functions {
    decltype(&::BZ2_bzCompressInit) BZ2_bzCompressInit = nullptr;
    decltype(&::BZ2_bzCompress) BZ2_bzCompress = nullptr;
    decltype(&::BZ2_bzCompressEnd) BZ2_bzCompressEnd = nullptr;
    decltype(&::BZ2_bzDecompressInit) BZ2_bzDecompressInit = nullptr;
    decltype(&::BZ2_bzDecompress) BZ2_bzDecompress = nullptr;
    decltype(&::BZ2_bzDecompressEnd) BZ2_bzDecompressEnd = nullptr;
};

// libbz2 loaded once for the process (the first call; any thread), kept until the process ends
// (see platform/core/LibraryOnDemand.h). Throws CZipException when it cannot be loaded.
const Bzip2Functions& Bzip2();

}  // namespace platform::zip
