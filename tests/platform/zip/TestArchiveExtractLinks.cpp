// Extraction into a target folder where a link stands in place of a folder: nothing is written
// through it, the files below it fail alone with the reason, and the rest come out.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractLinks.h"
#include "platform/core/RootFolder.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

const std::string kLinkInPlaceOfFolder = platform::EnglishWords(platform::ErrorReason::LinkInPlaceOfFolder);

class ExtractThroughLinks : public ::testing::TestWithParam<unsigned> {};

// A link that stands in the target in place of a folder of the archive receives nothing: each of
// its files fails naming the link, and the files beside it come out.
TEST_P(ExtractThroughLinks, APlantedLinkReceivesNothingAndItsFilesFailNamed) {
    testsupport::TempDir dir;
    const std::string large = std::string(300 << 10, 'L');  // goes to a helper with threads
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        archive.ArchiveAddFile(dir.WriteFile("src/1", "one"), "sub/one.txt");
        archive.ArchiveAddFile(dir.WriteFile("src/2", large), "sub/deep/large.bin");
        archive.ArchiveAddFile(dir.WriteFile("src/3", "beside"), "other/beside.txt");
        archive.ArchiveAddFile(dir.WriteFile("src/4", "top"), "top.txt");
        archive.ArchiveAddFile(dir.WriteFile("src/5", "last"), "other/sub/last.txt");
        archive.ArchiveClose();
    }
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "out/other");
    fs::create_symlink(dir / "elsewhere", dir / "out/sub");
    fs::create_symlink(dir / "elsewhere", dir / "out/other/sub");

    const Outcomes outcomes = ExtractAll(dir / "a.zip", dir / "out", GetParam());
    EXPECT_EQ(FilesBelow(dir / "elsewhere"), std::vector<std::string>{});
    ASSERT_EQ(outcomes.failures.size(), 3u);
    for (const uint64_t index : {0u, 1u, 4u}) {
        ASSERT_TRUE(outcomes.failures.contains(index)) << index;
        EXPECT_NE(outcomes.failures.at(index).find(kLinkInPlaceOfFolder), std::string::npos)
            << outcomes.failures.at(index);
    }
    EXPECT_NE(outcomes.failures.at(0).find(dir / "out/sub"), std::string::npos) << outcomes.failures.at(0);
    EXPECT_EQ(outcomes.extracted, 2u);
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/other/beside.txt"), "beside");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/top.txt"), "top");
    EXPECT_TRUE(fs::is_symlink(dir / "out/sub"));
}

// The target folder's own path: below the folder the person chose no link leads it, not even
// this process's own; without a chosen folder that link is followed (the link rule allows it).
TEST(ExtractTargetPath, BelowTheChosenFolderNoLinkLeadsTheTarget) {
    testsupport::TempDir dir;
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip", ArchiveOpenMode::create));
        archive.ArchiveAddFile(dir.WriteFile("src/1", "one"), "one.txt");
        archive.ArchiveClose();
    }
    fs::create_directories(dir / "chosen");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "chosen/root");
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "below a chosen folder" : "no chosen folder");
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "a.zip"));
        if (chosen)
            archive.ArchiveSetChosenFolder(dir / "chosen");
        std::string failure;
        try {
            archive.ArchiveExtractEntry(0, dir / "chosen/root/target");
        } catch (const CZipException& e) {
            failure = ArchiveErrorText(e);
        }
        if (chosen) {
            EXPECT_NE(failure.find(kLinkInPlaceOfFolder), std::string::npos) << failure;
            EXPECT_NE(failure.find(dir / "chosen/root"), std::string::npos) << failure;
            EXPECT_EQ(FilesBelow(dir / "elsewhere"), std::vector<std::string>{});
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(testsupport::ReadWholeFile(dir / "elsewhere/target/one.txt"), "one");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ExtractThroughLinks, ::testing::Values(1u, 4u), ziptest::ThreadsName);

}  // namespace
