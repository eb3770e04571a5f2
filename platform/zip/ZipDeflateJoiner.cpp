#include "platform/zip/ZipDeflateJoiner.h"

#include <climits>

#include "platform/zip/CZipException.h"

namespace platform::zip {

namespace {

constexpr size_t kScratchSize = 64 * 1024;

// What inflate reports in data_type after each call with Z_BLOCK: the bits it holds but has not
// used yet, whether the block being decoded is the last, and whether it stopped on a block
// boundary (just after a block's end, or before the first header).
constexpr int kHeldBits = 63;
constexpr int kInLastBlock = 64;
constexpr int kAtBoundary = 128;

[[noreturn]] void NotAStream() {
    throw CZipException(CZipException::generic, "no se pudo unir un bloque comprimido al siguiente");
}

}  // namespace

ZipDeflateJoiner::ZipDeflateJoiner() : m_scratch(kScratchSize) {}

ZipDeflateJoiner::~ZipDeflateJoiner() {
    if (m_started)
        inflateEnd(&m_z);
}

size_t ZipDeflateJoiner::MakeJoinable(uint8_t* data, size_t size) {
    if (size > UINT_MAX)
        NotAStream();
    if (!m_started) {
        if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
            throw CZipException(CZipException::generic, "no se pudo iniciar la descompresión");
        m_started = true;
    } else if (inflateReset(&m_z) != Z_OK) {
        NotAStream();
    }
    m_z.next_in = data;
    m_z.avail_in = static_cast<uInt>(size);
    uint64_t lastHeader = 0;  // bit where the block being decoded starts
    uint64_t end = 0;         // bit just after the final block
    for (;;) {
        m_z.next_out = m_scratch.data();
        m_z.avail_out = static_cast<uInt>(m_scratch.size());
        const int rc = inflate(&m_z, Z_BLOCK);
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            NotAStream();
        if (m_z.data_type & kAtBoundary) {
            const uint64_t bit = 8 * static_cast<uint64_t>(size - m_z.avail_in) -
                                 static_cast<uint64_t>(m_z.data_type & kHeldBits);
            if (m_z.data_type & kInLastBlock) {
                end = bit;
                break;
            }
            lastHeader = bit;
        }
        // input used up with room left for output: the final block never came
        if (rc == Z_BUF_ERROR || (m_z.avail_in == 0 && m_z.avail_out != 0 && !(m_z.data_type & kAtBoundary)))
            NotAStream();
    }
    // the final block made non-final (BFINAL is its header's first bit; bits run from the low end)
    data[lastHeader / 8] &= static_cast<uint8_t>(~(1u << (lastHeader % 8)));
    // an empty stored block: a 3-bit header of zeros (not final, stored), zeros up to the byte,
    // and the lengths 0 and its complement
    size_t at = static_cast<size_t>(end / 8);
    if (end % 8 != 0) {
        data[at] &= static_cast<uint8_t>((1u << (end % 8)) - 1);
        ++at;
        if (end % 8 > 5)
            data[at++] = 0;  // the 3 header bits did not fit in the last byte
    } else {
        data[at++] = 0;
    }
    data[at++] = 0x00;
    data[at++] = 0x00;
    data[at++] = 0xFF;
    data[at++] = 0xFF;
    return at;
}

}  // namespace platform::zip
