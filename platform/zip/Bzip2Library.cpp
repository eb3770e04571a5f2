/*
 * Loads libbz2 on the first call of Bzip2 and hands out a table of its functions, which FillBzip2
 * looks up by name.
 */
#include "platform/zip/Bzip2Library.h"

#include "platform/core/LibraryOnDemand.h"
#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

Status FillBzip2(SharedLibrary& library, Bzip2Functions& f) {
    // The chain stops at the first symbol not found, and that lookup's error becomes the result.
    if (!library.Symbol("BZ2_bzCompressInit", f.BZ2_bzCompressInit) ||
        !library.Symbol("BZ2_bzCompress", f.BZ2_bzCompress) ||
        !library.Symbol("BZ2_bzCompressEnd", f.BZ2_bzCompressEnd) ||
        !library.Symbol("BZ2_bzDecompressInit", f.BZ2_bzDecompressInit) ||
        !library.Symbol("BZ2_bzDecompress", f.BZ2_bzDecompress) ||
        !library.Symbol("BZ2_bzDecompressEnd", f.BZ2_bzDecompressEnd))
        return library.GetError();
    return {};
}

}  // namespace

const Bzip2Functions& Bzip2() {
    // The library's name with its binary interface, as Debian and the others ship it.
    static LibraryOnDemand<Bzip2Functions> bzip2("libbz2.so.1.0", FillBzip2);
    const Result<const Bzip2Functions*> loaded = bzip2.Get();
    if (!loaded)
        throw CZipException(CZipException::generic, loaded.GetError());
    // The first star opens the Result, the second follows the pointer it holds.
    return **loaded;
}

}  // namespace platform::zip
