#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/FileReader.h"
#include "tests/support/TempDir.h"

using platform::FileReader;
using testsupport::TempDir;

namespace {

std::string ReadAtText(FileReader& reader, uint64_t offset, size_t size) {
    std::string buffer(size, '\0');
    const long n = reader.ReadAt(offset, buffer.data(), size);
    return n < 0 ? "error: " + reader.GetError().Text() : buffer.substr(0, static_cast<size_t>(n));
}

}  // namespace

// Reads at offsets leave the position of the reads in order where it was.
TEST(FileReader, ReadsAtOffsetsBesideTheReadsInOrder) {
    TempDir dir;
    const std::string path = dir.WriteFile("ten", "0123456789");
    FileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.OpenedSize(), 10u);
    char first[4];
    ASSERT_EQ(reader.Read(first, sizeof first), 4);
    EXPECT_EQ(ReadAtText(reader, 7, 8), "789");
    EXPECT_EQ(ReadAtText(reader, 0, 3), "012");
    EXPECT_EQ(ReadAtText(reader, 10, 3), "");
    EXPECT_EQ(ReadAtText(reader, 99, 3), "");
    char next[3];
    ASSERT_EQ(reader.Read(next, sizeof next), 3);
    EXPECT_EQ(std::string(next, 3), "456");
}

// A file over the limit is refused at once; one that grows past it while it is read fails there,
// both ways of reading, with the same words.
TEST(FileReader, TheSizeLimitHoldsForAFileThatGrows) {
    TempDir dir;
    const std::string path = dir.WriteFile("ten", "0123456789");
    const std::string tooLarge = "reading " + path + ": larger than 12 bytes";
    FileReader reader;
    EXPECT_FALSE(reader.Open(path, 9));
    EXPECT_EQ(reader.GetError().Text(), "reading " + path + ": larger than 9 bytes");

    ASSERT_TRUE(reader.Open(path, 12));
    std::ofstream(path, std::ios::app) << "abcdef";
    EXPECT_EQ(ReadAtText(reader, 8, 4), "89ab");
    EXPECT_EQ(ReadAtText(reader, 8, 5), "error: " + tooLarge);
    char buffer[16];
    EXPECT_EQ(reader.Read(buffer, 12), 12);
    EXPECT_EQ(reader.Read(buffer, 4), -1);
    EXPECT_EQ(reader.GetError().Text(), tooLarge);
}
