// zlib's inflate stream as the restore reads an entry too large to inflate whole: an entry whose
// compressed bytes are all taken in while output is still to come (a long run of one byte) reads
// to its end with every buffer size, whichever deflate made it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ParallelArchives.h"
#include "ZipTestSupport.h"
#include "platform/zip/ZipDeflate.h"
#include "platform/zip/ZipEntrySource.h"

using namespace platform::zip;
using namespace ziptest;

namespace {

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
                ZipMemorySource source(std::string_view(reinterpret_cast<const char*>(deflated.data()), deflated.size()));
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
