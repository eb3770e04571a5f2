// Whole deflate streams made joinable: a stream whose final block ends at any bit of its last
// byte, of any kind of block (fixed, dynamic, stored), is followed by another and zlib inflates
// the pair as one stream; what is not one whole stream is refused.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ParallelArchives.h"
#include "ZipTestSupport.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateJoiner.h"
#include "platform/zip/ZipWholeDeflate.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;

namespace {

std::vector<uint8_t> Joinable(ZipWholeDeflater& deflater, ZipDeflateJoiner& joiner, const std::string& content,
                              int level) {
    std::vector<uint8_t> out;
    const size_t made = deflater.DeflateInto(reinterpret_cast<const uint8_t*>(content.data()), content.size(), level,
                                             out, ZipDeflateJoiner::kRoom);
    out.resize(joiner.MakeJoinable(out.data(), made));
    return out;
}

// Heads of many lengths and kinds at levels that make fixed, dynamic and stored blocks: the
// final block ends at every bit of a byte, so the empty stored block's header both fits in the
// last byte and spills into the next (the stream grows by 4 bytes and by 5).
TEST(ZipDeflateJoiner, JoinedStreamsInflateAsOneWhereverTheFinalBlockEnds) {
    ZipWholeDeflater deflater;
    ZipDeflateJoiner joiner;
    const std::string text = Text(3000, 1);
    const std::string random = Random(3000, 2);
    const std::string tail = Text(5000, 3);
    std::vector<uint8_t> tailStream;
    deflater.Deflate(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), 6, tailStream);
    std::set<size_t> growths;
    for (const int level : {0, 1, 6, 9}) {
        for (size_t length = 0; length < 400; length += 7) {
            for (const std::string* source : {&text, &random}) {
                const std::string head = source->substr(0, length * (source == &text ? 7 : 1));
                std::vector<uint8_t> plain;
                deflater.Deflate(reinterpret_cast<const uint8_t*>(head.data()), head.size(), level, plain);
                std::vector<uint8_t> joined = Joinable(deflater, joiner, head, level);
                growths.insert(joined.size() - plain.size());
                ASSERT_EQ(std::vector<uint8_t>(joined.end() - 4, joined.end()), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
                joined.insert(joined.end(), tailStream.begin(), tailStream.end());
                const ZlibInflated back = ZlibInflate(joined.data(), joined.size());
                ASSERT_TRUE(back.ended) << "level " << level << ", " << head.size() << " bytes";
                ASSERT_EQ(back.unused, 0u);
                ASSERT_TRUE(back.data == head + tail) << "level " << level << ", " << head.size() << " bytes";
            }
        }
    }
    EXPECT_EQ(growths, (std::set<size_t>{4, 5}));
}

// Several blocks in one stream (stored blocks of at most 64 KiB, text split by the deflater): only
// the last is made non-final, and a stream joined to itself twice reads back three times over.
TEST(ZipDeflateJoiner, OnlyTheLastOfSeveralBlocksIsMadeNonFinal) {
    ZipWholeDeflater deflater;
    ZipDeflateJoiner joiner;
    for (const std::string& content : {Random(300000, 4), Text(900000, 5)}) {
        const std::vector<uint8_t> joinable = Joinable(deflater, joiner, content, 6);
        std::vector<uint8_t> last;
        deflater.Deflate(reinterpret_cast<const uint8_t*>(content.data()), content.size(), 6, last);
        std::vector<uint8_t> stream = joinable;
        stream.insert(stream.end(), joinable.begin(), joinable.end());
        stream.insert(stream.end(), last.begin(), last.end());
        const ZlibInflated back = ZlibInflate(stream.data(), stream.size());
        EXPECT_TRUE(back.ended);
        EXPECT_EQ(back.unused, 0u);
        EXPECT_TRUE(back.data == content + content + content) << content.size() << " bytes";
    }
}

// A stream cut short, one without a final block, and bytes that are no deflate data at all.
TEST(ZipDeflateJoiner, WhatIsNotOneWholeStreamIsRefused) {
    ZipWholeDeflater deflater;
    ZipDeflateJoiner joiner;
    const std::string text = Text(20000, 6);
    std::vector<uint8_t> whole;
    deflater.Deflate(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 6, whole);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    std::vector<uint8_t> notFinal = Joinable(deflater, joiner, text, 6);
    std::vector<uint8_t> invalid = {0xFF, 0xFF, 0xFF, 0xFF};  // block type 3 does not exist
    for (std::vector<uint8_t>* bytes : {&cut, &notFinal, &invalid}) {
        const size_t size = bytes->size();
        bytes->resize(size + ZipDeflateJoiner::kRoom);
        EXPECT_THROW(joiner.MakeJoinable(bytes->data(), size), CZipException) << size << " bytes";
    }
    // and the joiner is fit for the next stream
    const std::vector<uint8_t> joined = Joinable(deflater, joiner, text, 6);
    EXPECT_TRUE(ZlibInflate(joined.data(), joined.size()).data == text);
}

}  // namespace
