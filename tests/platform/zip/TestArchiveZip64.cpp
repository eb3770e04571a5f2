// Zip64: more than 65,535 entries and entries over 4 GiB, written and read, ours and 7z's.
// The large entries are sparse files of zeros, so the tests cost time, not disk space.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <zlib.h>

#include "SparseZip64.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

// Builds archives that pass the 16-bit entry count and the 32-bit size and offset fields, then
// reads them back through ArchiveObject. Archives written here are also checked by 7z, and some by
// Python's zipfile; one test goes the other way and reads what 7z wrote. A writer is closed and
// destroyed in an inner scope before a reader opens its file. The large inputs come from a helper
// that only sets a new file's length, so it reads as zeros with no data written.
std::string SparseFile(const testsupport::TempDir& dir, const std::string& name) {
    const std::string path = dir / name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(kBigSize)), 0);
    close(fd);
    return path;
}

TEST(Zip64, MoreThan65535Entries) {
    testsupport::TempDir dir;
    const std::string empty = dir.WriteFile("empty", "");
    const std::string small = dir.WriteFile("small", "last one");
    constexpr uint64_t kCount = 70000;
    {
        ArchiveObject archive;
        archive.ArchiveOpen(dir / "many.zip", ArchiveOpenMode::create);
        for (uint64_t i = 0; i < kCount; ++i)
            archive.ArchiveAddFile(empty, "f/" + std::to_string(i), 0);
        archive.ArchiveAddFile(small, "last.txt");
        archive.ArchiveClose();
    }
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "many.zip");
    // The count is 70,001, which does not fit in 16 bits: cut to 16 bits it would read 4,465.
    ASSERT_EQ(reader.ArchiveGetEntryCount(), kCount + 1);
    EXPECT_EQ(reader.ArchiveFindEntry("f/69999"), 69999);
    EXPECT_TRUE(reader.ArchiveExtractEntry(kCount, dir / "out"));
    EXPECT_EQ(dir.ReadFile("out/last.txt"), "last one");

    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "many.zip"}, &out), 0) << out.substr(0, 2000);
    // Shows only the tail of the output. The size test keeps the unsigned subtraction from
    // wrapping on short output, which would make substr throw.
    EXPECT_NE(out.find("Files: 70001"), std::string::npos) << out.substr(out.size() > 500 ? out.size() - 500 : 0);
    // A true comparison exits with status 1 and a false one with 0, so 0 means that zipfile lists
    // exactly 70,001 names.
    EXPECT_EQ(Python("import sys, zipfile; sys.exit(len(zipfile.ZipFile(sys.argv[1]).namelist()) != 70001)",
                     {dir / "many.zip"}, &out),
              0)
        << out;
}

TEST(Zip64, OurEntryOver4GiBReadsInOursAnd7z) {
    testsupport::TempDir dir;
    const std::string big = SparseFile(dir, "big.bin");
    const std::string small = dir.WriteFile("small.txt", "after the big one");
    {
        ArchiveObject archive;
        archive.ArchiveOpen(dir / "big.zip", ArchiveOpenMode::create);
        archive.ArchiveAddFile(big, "big.bin", 1);
        archive.ArchiveAddFile(small, "small.txt");
        archive.ArchiveClose();
    }
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "big.zip");
    ArchiveEntryInfo info;
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 0));
    EXPECT_EQ(info.m_uUncomprSize, kBigSize);
    EXPECT_TRUE(reader.ArchiveTestEntry(0));
    // The entry behind the big one shows that its offset was recorded correctly after more than 4
    // GiB of input.
    EXPECT_TRUE(reader.ArchiveExtractEntry(1, dir / "out"));
    EXPECT_EQ(dir.ReadFile("out/small.txt"), "after the big one");
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "big.zip"}, &out), 0) << out;
}

TEST(Zip64, PeerEntryOver4GiBReadsInOurs) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "src");
    SparseFile(dir, "src/big.bin");
    std::string out;
    // The name is relative, so 7z must run in src; the entry is then called big.bin, without a
    // folder.
    ASSERT_EQ(RunProgram({"7z", "a", "-tzip", "-mx=1", dir / "peer.zip", "big.bin"}, &out, dir / "src"), 0) << out;
    ArchiveObject reader;
    reader.ArchiveOpen(dir / "peer.zip");
    ArchiveEntryInfo info;
    ASSERT_TRUE(reader.ArchiveGetEntryInfo(info, 0));
    EXPECT_EQ(info.m_uUncomprSize, kBigSize);
    EXPECT_TRUE(reader.ArchiveTestEntry(0));
}

// An entry that starts past 4 GiB, behind a stored entry of zeros left as a hole in a sparse
// file (SparseZip64.h), so that the archive is real but costs no disk space. 7z and Python's
// zipfile must agree with the writer's headers.
TEST(Zip64, EntryOffsetsPast4GiB) {
    testsupport::TempDir dir;
    const std::string content = "beyond the 32-bit offsets";
    ASSERT_TRUE(WriteSparseZip64(dir / "sparse.zip", "past-4-GiB.txt", content));

    ArchiveObject reader;
    reader.ArchiveOpen(dir / "sparse.zip");
    // Entry 0 is the stored run of zeros, entry 1 the one that starts past 4 GiB.
    ASSERT_EQ(reader.ArchiveGetEntryCount(), 2u);
    EXPECT_TRUE(reader.ArchiveExtractEntry(1, dir / "out"));
    EXPECT_EQ(dir.ReadFile("out/past-4-GiB.txt"), content);
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", dir / "sparse.zip"}, &out), 0) << out;
    // The expected text is spelled out again inside the Python program, so it must change together
    // with content.
    EXPECT_EQ(Python("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); sys.exit(z.read('past-4-GiB.txt') != b'"
                     "beyond the 32-bit offsets')",
                     {dir / "sparse.zip"}, &out),
              0)
        << out;
}

}  // namespace
