// zlib's inflate stream as the restore reads an entry too large to inflate whole: an entry whose
// compressed bytes are all taken in while output is still to come (a long run of one byte) reads
// to its end with every buffer size, whichever deflate made it.

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ParallelArchives.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipEntrySource.h"

using namespace platform::zip;
using namespace ziptest;

namespace {

std::string ZlibDeflate(const std::string& content, int level) {
    uLongf size = compressBound(static_cast<uLong>(content.size())) + 64;
    std::string out(size, '\0');
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string OneCallDeflate(const std::string& content, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_deflate_compress_bound(c, content.size()), '\0');
    out.resize(libdeflate_deflate_compress(c, content.data(), content.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

TEST(ZipInflateStream, ReadsToTheEndWhenTheInputIsUsedUpBeforeTheOutput) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"a run of one byte", std::string(100 * 4096 + 7, 'z')},
        {"zeros", std::string(3 * 1024 * 1024 + 5, '\0')},
        {"text then a run", Text(300000, 1) + std::string(500000, 'a')},
    };
    for (const Case& c : cases) {
        for (const auto& [maker, deflated] :
             {std::pair{"zlib 6", ZlibDeflate(c.content, 6)}, std::pair{"zlib 9", ZlibDeflate(c.content, 9)},
              std::pair{"libdeflate 6", OneCallDeflate(c.content, 6)},
              std::pair{"libdeflate 9", OneCallDeflate(c.content, 9)}}) {
            for (const size_t buffer : {size_t{1000}, size_t{4096}, size_t{65536}}) {
                ZipMemorySource source(deflated);
                ZipInflateInStream inflate(source);
                std::string back;
                std::vector<uint8_t> piece(buffer);
                try {
                    while (const size_t n = inflate.Read(piece.data(), piece.size()))
                        back.append(reinterpret_cast<const char*>(piece.data()), n);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << c.name << " from " << maker << " in buffers of " << buffer << ": " << e.what();
                }
                EXPECT_TRUE(back == c.content) << c.name << " from " << maker << " in buffers of " << buffer;
            }
        }
    }
}

}  // namespace
