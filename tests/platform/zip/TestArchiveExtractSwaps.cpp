// Extraction into a target folder whose folders another thread swaps for links while it runs:
// nothing is written outside the target, as the super user and as an ordinary user (a child
// process that gives up root).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ExtractLinks.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

class ExtractWhileSwapped : public ::testing::TestWithParam<unsigned> {};

// While a few thousand files come out, another thread keeps moving the folders the extraction
// made aside and putting links to a folder outside in their place. Whatever it catches, nothing
// lands outside the target: a file goes into its folder (wherever in the target it was moved) or
// fails. Returns the files found outside, or a negative value when the run itself failed.
int SwapFoldersDuringExtraction(const std::string& root, unsigned threads) {
    const std::string target = root + "/out";
    const std::string outside = root + "/outside";
    constexpr int kFolders = 30;
    constexpr int kFilesEach = 100;
    {
        ArchiveObject archive;
        if (!archive.ArchiveOpen(root + "/many.zip", ArchiveOpenMode::create))
            return -1;
        const std::string source = root + "/source.txt";
        FILE* f = fopen(source.c_str(), "w");
        if (!f)
            return -1;
        fputs("content", f);
        fclose(f);
        for (int d = 0; d < kFolders; ++d) {
            for (int i = 0; i < kFilesEach; ++i)
                archive.ArchiveAddFile(source, std::string("d") + std::to_string(d) + "/e/f" + std::to_string(i) + ".txt");
        }
        archive.ArchiveClose();
    }
    if (mkdir(target.c_str(), 0755) != 0 || mkdir(outside.c_str(), 0755) != 0)
        return -1;
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (int round = 0; !done.load(); ++round) {
            for (int d = 0; d < kFolders && !done.load(); ++d) {
                for (const std::string& folder :
                     {target + "/d" + std::to_string(d), target + "/d" + std::to_string(d) + ".moved/e"}) {
                    const std::string aside = folder + ".moved";
                    if (rename(folder.c_str(), aside.c_str()) == 0)
                        (void)symlink(outside.c_str(), folder.c_str());
                }
            }
            std::this_thread::yield();
            // links go again now and then, so that the extraction makes folders anew
            if (round % 2 == 1) {
                for (int d = 0; d < kFolders; ++d)
                    (void)unlink((target + "/d" + std::to_string(d)).c_str());
            }
        }
    });
    const Outcomes outcomes = ExtractAll(root + "/many.zip", target, threads);
    done = true;
    swapper.join();
    if (outcomes.extracted + outcomes.failures.size() != kFolders * kFilesEach)
        return -1;
    return static_cast<int>(FilesBelow(outside).size());
}

TEST_P(ExtractWhileSwapped, FoldersSwappedForLinksDuringTheExtractionLeadNowhere) {
    testsupport::TempDir dir;
    EXPECT_EQ(SwapFoldersDuringExtraction(dir.Path(), GetParam()), 0);
}

TEST_P(ExtractWhileSwapped, AnOrdinaryUserExtractingMeetsTheSameRefusals) {
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root; this run is an ordinary user's already";
    testsupport::TempDir dir;
    const std::string root = dir / "theirs";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(chown(root.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    EXPECT_EQ(testsupport::RunAsUser(testsupport::kNobody, [&] { return SwapFoldersDuringExtraction(root, GetParam()); }),
              0)
        << "files outside the target (100: no user change, 101: the run failed)";
}

INSTANTIATE_TEST_SUITE_P(Threads, ExtractWhileSwapped, ::testing::Values(1u, 4u), ziptest::ThreadsName);

}  // namespace
