// Extraction over many entries: the folders and the free space it learns once per archive must
// never make it write where the one-entry-at-a-time answer would differ.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/statvfs.h>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// A folder the extraction made (or found) earlier is removed or replaced between two entries:
// the next entry below it is written as if the folder had never been seen, or refused clearly.
TEST(ArchiveExtract, FolderChangedBetweenEntriesIsLookedAtAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> change;
        int cause;  // 0: the second entry is extracted
    };
    const std::vector<Case> cases = {
        {"removed", [](const std::string& out) { fs::remove_all(out + "/d"); }, 0},
        {"root removed", [](const std::string& out) { fs::remove_all(out); }, 0},
        {"replaced by a file",
         [](const std::string& out) {
             fs::remove_all(out + "/d/e");
             WriteBytes(out + "/d/e", "a file now");
         },
         CZipException::fileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const Tree tree = {{"d/e/one.txt", "first"}, {"d/e/two.txt", "second"}};
        WriteTree(dir / "src", tree);
        WriteArchive(dir / "a.zip", dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::none, "");
        ArchiveObject reader;
        ASSERT_TRUE(reader.ArchiveOpen(dir / "a.zip"));
        const std::string out = dir / "out";
        ASSERT_TRUE(reader.ArchiveExtractEntry(0, out));
        c.change(out);
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(1, out); }), c.cause);
        if (c.cause == 0)
            EXPECT_EQ(ReadBytes(out + "/d/e/two.txt"), "second");
        else
            EXPECT_EQ(ReadBytes(out + "/d/e"), "a file now");
    }
}

// A folder entry whose folder the extraction made earlier and someone removed since: the folder
// is made again, not reported extracted while it is missing.
TEST(ArchiveExtract, FolderEntryAfterItsFolderWasRemovedMakesItAgain) {
    testsupport::TempDir dir;
    WriteTree(dir / "src", {{"d/e/one.txt", "first"}});
    {
        ArchiveObject writer;
        ASSERT_TRUE(writer.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        ASSERT_TRUE(writer.ArchiveAddFile(dir / "src/d/e/one.txt", "d/e/one.txt"));
        ASSERT_TRUE(writer.ArchiveAddFile(dir / "src/d/e", "d/e/"));
        writer.ArchiveClose();
    }
    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(dir / "a.zip"));
    const std::string out = dir / "out";
    ASSERT_TRUE(reader.ArchiveExtractEntry(0, out));
    fs::remove_all(out + "/d");
    EXPECT_TRUE(reader.ArchiveExtractEntry(1, out));
    EXPECT_TRUE(fs::is_directory(out + "/d/e"));
}

uint64_t FreeBytes(const std::string& path) {
    struct statvfs fs {};
    return statvfs(path.c_str(), &fs) == 0 ? uint64_t{fs.f_bavail} * fs.f_frsize : 0;
}

// Entries that together overfill a small file system: the one that does not fit is refused
// before anything is written, and once space is freed the same archive object sees it.
TEST(ArchiveExtract, EntryLargerThanTheFreeSpaceIsRefusedUntilSpaceIsFreed) {
    testsupport::TempDir dir;
    testsupport::LoopMount mount(dir, dir / "small");
    if (!mount.Skip().empty())
        GTEST_SKIP() << mount.Skip();
    const uint64_t free = FreeBytes(mount.MountPoint());
    ASSERT_GT(free, 1u << 20);
    const size_t part = static_cast<size_t>(free * 2 / 5);
    const Tree tree = {{"a.img", std::string(part, '\0')}, {"b.img", std::string(part, '\0')},
                       {"c.img", std::string(part, '\0')}};
    WriteTree(dir / "src", tree);
    WriteArchive(dir / "a.zip", dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::none, "");

    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(dir / "a.zip"));
    const std::string out = mount.MountPoint() + "/out";
    ASSERT_TRUE(reader.ArchiveExtractEntry(0, out));
    ASSERT_TRUE(reader.ArchiveExtractEntry(1, out));
    EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(2, out); }), CZipException::fileError);
    EXPECT_FALSE(fs::exists(out + "/c.img"));

    fs::remove(out + "/a.img");
    EXPECT_TRUE(reader.ArchiveExtractEntry(2, out));
    EXPECT_EQ(fs::file_size(out + "/c.img"), part);
}

}  // namespace
