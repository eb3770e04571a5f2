// Root extracts beside or into a folder another user can write, and she removes a folder the
// extraction opened or made and puts one of hers at its name: her folder takes none of the files
// still to come, whichever way the extraction comes to open that name again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kHeldFoldersUser = testsupport::kNobody;

// What lies below `folder` and is not hers.
std::vector<std::string> NotHersBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (lstat(item.path().c_str(), &st) != 0 || st.st_uid != kHeldFoldersUser)
            found.push_back(item.path());
    }
    return found;
}

class ArchiveExtractHeldFolders : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "root extracts, another user swaps";
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    }
    testsupport::TempDir dir;
};

// The target folder (root's, in a folder she can write) is empty while held: its first entry failed
// for a wrong password. She removes it and makes her own at its name, empty or with a folder "a"
// of hers; the next entry, below "a", finds the held folder removed and opens the name again.
TEST_F(ArchiveExtractHeldFolders, HerFolderAtTheTargetsNameAfterSheRemovedItTakesNoFile) {
    struct Case {
        const char* name;
        bool herA;  // her folder holds a folder "a" of hers
    };
    const Tree tree = {{"first.txt", "first"}, {"a/second.txt", "second"}};
    WriteTree(dir / "src", tree);
    WriteArchive(dir / "a.zip", dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::aes256, "right");
    for (const Case& c : {Case{"her folder empty", false}, Case{"her folder holding a", true}}) {
        SCOPED_TRACE(c.name);
        const std::string shared = dir / (std::string("shared-") + (c.herA ? "a" : "empty"));
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        const std::string out = shared + "/out";
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);

        ArchiveObject reader;
        ASSERT_TRUE(reader.ArchiveOpen(dir / "a.zip"));
        reader.ArchiveSetPassword("wrong");
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(reader.ArchiveFindEntry("first.txt"), out); }),
                  CZipException::badPassword);
        ASSERT_TRUE(fs::is_empty(out));
        ASSERT_EQ(testsupport::RunAsUser(kHeldFoldersUser,
                                         [&] {
                                             const bool swapped = rmdir(out.c_str()) == 0 && mkdir(out.c_str(), 0777) == 0 &&
                                                                  chmod(out.c_str(), 0777) == 0;
                                             return swapped && (!c.herA || mkdir((out + "/a").c_str(), 0777) == 0) ? 0 : 1;
                                         }),
                  0);
        reader.ArchiveSetPassword("right");
        EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(reader.ArchiveFindEntry("a/second.txt"), out); }),
                  CZipException::fileError);
        EXPECT_EQ(NotHersBelow(out), std::vector<std::string>{}) << "root's in her folder";
    }
}

// A folder the extraction just made ("a", in a target she can write) is removed by her while the
// folder below it ("a/b") is being made, and a folder of hers put at its name: the extraction
// looks the path up once more and finds "a" there, hers, not the one it made.
TEST_F(ArchiveExtractHeldFolders, HerFolderPutWhereOneJustMadeWasRemovedTakesNoFile) {
    const Tree tree = {{"a/b/f.txt", "content"}};
    WriteTree(dir / "src", tree);
    WriteArchive(dir / "a.zip", dir / "src", tree, ArchiveCompression::deflate, ArchiveEncryption::none, "");
    const std::string out = dir / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    bool swapped = false;
    ArchiveObject reader;
    ASSERT_TRUE(reader.ArchiveOpen(dir / "a.zip"));
    reader.ArchiveSetFolderMaker([&](const std::string& path) {
        if (path == out + "/a/b" && !swapped) {
            swapped = testsupport::RunAsUser(kHeldFoldersUser, [&] {
                          const std::string a = out + "/a";
                          return rmdir(a.c_str()) == 0 && mkdir(a.c_str(), 0777) == 0 && chmod(a.c_str(), 0777) == 0 ? 0 : 1;
                      }) == 0;
        }
        return FolderMaking{.mode = 0755};
    });
    EXPECT_EQ(CauseOf([&] { reader.ArchiveExtractEntry(0, out); }), CZipException::fileError);
    ASSERT_TRUE(swapped);
    struct stat a {};
    ASSERT_EQ(lstat((out + "/a").c_str(), &a), 0);
    ASSERT_EQ(a.st_uid, kHeldFoldersUser);
    EXPECT_EQ(NotHersBelow(out + "/a"), std::vector<std::string>{}) << "root's in her folder";
}

}  // namespace
