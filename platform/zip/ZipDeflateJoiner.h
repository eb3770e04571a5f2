#pragma once
// Joining whole deflate streams into one. A one-call deflate (ZipWholeDeflater) always ends its
// output with a final block, after which an inflater stops; to put another stream's blocks after
// it, its last block is made non-final and an empty stored block is added after it, which ends
// the output on a byte boundary, as zlib's sync flush ends its output. The next stream's blocks
// then follow byte for byte, and the last stream of the row keeps its final block.
//
// Where the last block starts, and where it ends inside its last byte, only decoding tells:
// the joiner inflates the stream block by block (zlib's inflate with Z_BLOCK) into a scratch
// buffer and looks at the bit positions inflate reports at each block boundary. That costs a
// fraction of the deflate (stored blocks are copied, not decoded). Memory: zlib's inflate state
// with its 32 KiB window and a 64 KiB scratch buffer, about 110 KiB.

#include <cstddef>
#include <cstdint>
#include <vector>
#include <zlib.h>

namespace platform::zip {

class ZipDeflateJoiner {
public:
    // The bytes a joined stream may grow by: the empty stored block's header bits with their
    // padding, and its 4 length bytes.
    static constexpr size_t kRoom = 5;

    ZipDeflateJoiner();
    ~ZipDeflateJoiner();
    ZipDeflateJoiner(const ZipDeflateJoiner&) = delete;
    ZipDeflateJoiner& operator=(const ZipDeflateJoiner&) = delete;

    // data: one whole raw deflate stream of size bytes, in a buffer with kRoom more bytes after
    // them. Makes its last block non-final and adds the empty stored block; returns the new size.
    // Throws CZipException (generic) when data is not one whole deflate stream.
    size_t MakeJoinable(uint8_t* data, size_t size);

private:
    z_stream m_z{};
    bool m_started = false;
    std::vector<uint8_t> m_scratch;
};

}  // namespace platform::zip
