// What a restore asks of the archive layer beyond a browser: the directory of an archive in
// volumes (its last volume's number) and entries extracted under names of the caller's, on
// helper threads or not, where a name that would lead outside the folder fails alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Builds small archives in a temporary folder and reads them back through ArchiveObject, checking
// the directory figures of a split archive and extraction under names the caller picks. The second
// test runs once per thread count, and a callback records each entry's outcome, which is then
// compared with the files on disk.
TEST(ArchiveDirectoryInfo, NamesTheLastVolumeOfASplitArchive) {
    testsupport::TempDir dir;
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "split.zip", ArchiveOpenMode::createVolumes, 65536));
        // The body is 200003 bytes: three volumes of 65536 hold 196608, so the rest spills into a
        // fourth piece, split.zip itself. Such repetitive data would shrink to almost nothing if
        // compressed, and no split would happen.
        archive.ArchiveAddFile(dir.WriteFile("src/big.bin", std::string(200000, 'x') + "end"), "big.bin", 0);
        archive.ArchiveAddFile(dir.WriteFile("src/small.txt", "small"), "small.txt");
        archive.ArchiveClose();
    }
    ASSERT_TRUE(fs::exists(dir / "split.z03"));
    ArchiveObject archive;
    ArchiveDirectoryInfo info;
    EXPECT_FALSE(archive.ArchiveGetDirectoryInfo(info));
    ASSERT_TRUE(archive.ArchiveOpen(dir / "split.zip"));
    ASSERT_TRUE(archive.ArchiveGetDirectoryInfo(info));
    EXPECT_EQ(info.lastVolume, 3u);  // .z01, .z02, .z03 and the archive itself
    EXPECT_EQ(info.entryCount, 2u);
    archive.ArchiveClose();
    EXPECT_FALSE(archive.ArchiveGetDirectoryInfo(info));
}

// The parameter is the thread count handed to ArchiveExtractEntries.
class ExtractNamed : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExtractNamed, EachEntryGoesUnderItsNewNameAndAnEscapingNameFailsAlone) {
    testsupport::TempDir dir;
    const std::string large = std::string(300 << 10, 'L') + "end of large";
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        archive.ArchiveAddFile(dir.WriteFile("src/a", "small a"), "root/a.txt");
        archive.ArchiveAddFile(dir.WriteFile("src/b", large), "root/sub/b.bin");
        archive.ArchiveAddFile(dir.WriteFile("src/c", "small c"), "root/c.txt");
        archive.ArchiveClose();
    }
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip"));
    // Entry 0 appears twice, so one stored file must come out under two names in a single call.
    const std::vector<ArchiveExtractItem> items = {{0, "a.txt"}, {1, "deep/er/b.bin"}, {2, "../c.txt"}, {0, ""}};
    std::map<uint64_t, int> failures;
    std::vector<uint64_t> told;
    // The call returns true although one item fails, since the callback answers true for that
    // failure too.
    ASSERT_TRUE(archive.ArchiveExtractEntries(items, dir / "out", GetParam(),
                                              [&](uint64_t index, const CZipException* failure) {
                                                  // Nothing locks these containers, so the test relies
                                                  // on the callback never running on two threads at
                                                  // once.
                                                  told.push_back(index);
                                                  if (failure)
                                                      failures[index] = failure->m_iCause;
                                                  return true;
                                              }));
    // Outcomes arrive in the order of the items, also with four threads.
    EXPECT_EQ(told, (std::vector<uint64_t>{0, 1, 2, 0}));
    EXPECT_EQ(failures, (std::map<uint64_t, int>{{2, CZipException::unsafeName}}));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/a.txt"), "small a");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/deep/er/b.bin"), large);
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/root/a.txt"), "small a");  // "" keeps the stored name
    // From out, "../c.txt" would land here, beside the archive.
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/root/sub/b.bin"));
    // Lookup goes by stored name, which extracting under another name leaves unchanged.
    EXPECT_EQ(archive.ArchiveFindEntry("root/c.txt"), 2);
    EXPECT_EQ(archive.ArchiveFindEntry("root/missing.txt"), -1);
}

INSTANTIATE_TEST_SUITE_P(Threads, ExtractNamed, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Threads" + std::to_string(info.param);
                         });

}  // namespace
