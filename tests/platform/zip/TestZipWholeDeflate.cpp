// Entries read whole are deflated in one call, and small ones inflated in one call: the bytes are
// the one-call deflate of the data at the archive's level (no larger than zlib's at that level),
// with workers at hand too, a file that outgrows the whole-entry limit while it is read goes on in
// zlib's stream, and a damaged small entry is refused before any of its bytes are handed on.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipSingleFile.h"
#include "platform/zip/ZipWholeDeflate.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace platform::zip;

namespace {

// Text as a workstation's files hold it: words of 2 to 10 letters from a vocabulary of 3,000.
std::string Prose(size_t size) {
    uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
    std::vector<std::string> words(3000);
    for (std::string& word : words)
        for (uint32_t letters = 2 + next() % 9; letters > 0; --letters)
            word += static_cast<char>('a' + next() % 26);
    std::string text;
    while (text.size() < size) {
        text += words[next() % words.size()];
        text += next() % 13 == 0 ? "\n" : " ";
    }
    text.resize(size);
    return text;
}

ZipEncodedData Encode(const std::string& content, uint64_t sizeHint, int level, ZipWriteCache* cache = nullptr) {
    ZipEntryRecord record;
    record.name = record.rawName = "entry";
    ZipWriteSettings settings;
    settings.level = level;
    settings.cache = cache;
    ZipMemorySource source(content);
    ZipProgress progress(nullptr, 0, cbAdd, record.name, "", content.size());
    ZipEncodedData encoded;
    ZipEntryWriter::Encode(record, source, sizeHint, settings, false, 16384, progress, encoded);
    return encoded;
}

TEST(ZipWholeDeflate, SmallEntriesAreOneCallDeflatesAtTheArchivesLevel) {
    struct Case {
        size_t size;
        int level;  // -1: the default, zlib's 6
        int expectedLevel;
    };
    const Case cases[] = {{3000, 1, 1},      {8000, -1, 6},        {8000, 6, 6},           {40000, 9, 9},
                          {300000, 6, 6},    {1000003, 1, 1},      {kWholeDeflateLimit, 5, 5}};
    // (a writer with workers deflates a file read whole in one call too: the bytes a worker that
    // made it ahead would make)
    ZipWriteCache withWorkers(4);
    for (const Case& c : cases) {
        const std::string content = Prose(c.size);
        const ZipEncodedData encoded = Encode(content, content.size(), c.level);
        EXPECT_TRUE(encoded.bytes == ziptest::OneCallDeflate(content, c.expectedLevel)) << c.size << " at " << c.level;
        EXPECT_TRUE(Encode(content, content.size(), c.level, &withWorkers).bytes == encoded.bytes)
            << c.size << " at " << c.level << " with workers";
        EXPECT_EQ(encoded.contentCrc, crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
        EXPECT_LE(encoded.bytes.size(), ziptest::ZlibDeflate(content, c.expectedLevel).size() * 101 / 100)
            << c.size << " at " << c.level;
    }
    // the levels keep their order: more time, fewer bytes
    const std::string content = Prose(60000);
    EXPECT_LT(Encode(content, content.size(), 9).bytes.size(), Encode(content, content.size(), 1).bytes.size());
}

TEST(ZipWholeDeflate, AFileThatOutgrowsTheLimitGoesOnInZlibsStream) {
    // announced small, read long: gathered up to the limit, then streamed
    const std::string content = Prose(kWholeDeflateLimit + 70000);
    const ZipEncodedData encoded = Encode(content, 4096, 6);
    EXPECT_EQ(encoded.plainSize, content.size());
    const ziptest::ZlibInflated back = ziptest::ZlibInflate(encoded.bytes.data(), encoded.bytes.size());
    EXPECT_TRUE(back.ended);
    EXPECT_EQ(back.data, content);
    // the same data gives the same bytes however long it was announced, within the limit
    EXPECT_EQ(Encode(content, 100, 6).bytes, encoded.bytes);
}

TEST(ZipWholeDeflate, ADamagedSmallEntryIsRefusedBeforeAnyByteIsHandedOn) {
    testsupport::TempDir dir;
    const std::string content = Prose(20000);
    ZipEntryRecord written;
    {
        ZipSingleFileSink sink(dir / "entries");
        ZipEntryWriter writer(sink);
        ZipEntryRecord record;
        record.name = record.rawName = "informe.txt";
        ZipMemorySource source(content);
        ZipProgress progress(nullptr, 0, cbAdd, record.name, "", content.size());
        bool worthStoring = false;
        written = writer.Write(record, source, content.size(), ZipWriteSettings{}, 4096, progress, worthStoring);
        sink.Close();
    }
    ZipSingleFileSource source(dir / "entries");
    const ZipPosition end{0, source.Size()};

    struct Damage {
        const char* what;
        void (*apply)(ZipEntryRecord&);
        int cause;
    };
    const Damage damages[] = {
        {"none", [](ZipEntryRecord&) {}, 0},
        {"CRC-32", [](ZipEntryRecord& e) { e.crc32 ^= 1; }, CZipException::badCrc},
        {"size one more", [](ZipEntryRecord& e) { ++e.uncompressedSize; }, CZipException::badZipFile},
        {"size one less", [](ZipEntryRecord& e) { --e.uncompressedSize; }, CZipException::badZipFile},
        {"data cut short", [](ZipEntryRecord& e) { e.compressedSize /= 2; }, CZipException::badZipFile},
    };
    for (const Damage& d : damages) {
        ZipEntryRecord e = written;
        d.apply(e);
        std::string back;
        int cause = 0;
        try {
            ZipProgress progress(nullptr, 0, cbTest, e.name, "", e.uncompressedSize);
            ReadEntryData(source, e, end, "", 4096, progress, [&back](const uint8_t* data, size_t size) {
                back.append(reinterpret_cast<const char*>(data), size);
            });
        } catch (const CZipException& ex) {
            cause = ex.m_iCause;
        }
        EXPECT_EQ(cause, d.cause) << d.what;
        EXPECT_EQ(back, d.cause == 0 ? content : std::string()) << d.what;
    }
}

}  // namespace
