// Entries written ahead on helper threads hold descriptors (each file's and its folder's) until
// they are named: at a low limit of open files they leave the calling thread room to name them, so
// that an extraction refuses a file only when it truly cannot open it; an entry that finds none free
// waits for those the rest of the extraction gives back, and fails only where it held none.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/NamingBatches.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform;

constexpr int kFiles = 3000;

// An archive at `path` of `count` small files, the i-th "d<i % 10>/f<i>.txt" holding "small file <i>",
// and the indices of its entries.
std::vector<uint64_t> MakeArchiveOfSmallFiles(testsupport::TempDir& dir, const std::string& path, int count) {
    ArchiveObject archive;
    EXPECT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::create));
    std::vector<uint64_t> indices;
    for (int i = 0; i < count; ++i) {
        const std::string source = dir.WriteFile("source.txt", "small file " + std::to_string(i));
        archive.ArchiveAddFile(source, "d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt");
        indices.push_back(static_cast<uint64_t>(i));
    }
    archive.ArchiveClose();
    return indices;
}

// Lowers the soft limit of open descriptors so that `free` of them are free below it and no more:
// beyond those, only a descriptor that is closed can be opened again.
void LimitToFree(int free) {
    int limit = 0;  // the first free number past `free` free ones
    for (int found = 0; fcntl(limit, F_GETFD) != -1 || found++ < free; ++limit) {
    }
    struct rlimit soft {};
    getrlimit(RLIMIT_NOFILE, &soft);
    soft.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_NOFILE, &soft);
}

// UndefinedBehaviorSanitizer, where it is built in, checks the type of an object through a pipe the
// first time the library looks at one of its type; without a descriptor free it reports a fault that
// is not there. An archive failure and the helpers' reads are looked at once here, while descriptors
// are free: two entries extracted into `warm` below `dir` (the helpers stay for the next extraction).
void LookAtTheTypesOnce(ArchiveObject& archive, NamingBatches& batches, testsupport::TempDir& dir) {
    (void)ArchiveError(CZipException(CZipException::fileError, Error("opening", "/", EMFILE)), "opening", "/");
    EXPECT_TRUE(archive.ArchiveExtractEntries({0, 1}, dir / "warm", true, 3, [](uint64_t, const CZipException* failure) {
        EXPECT_EQ(failure, nullptr);
        return true;
    }));
    EXPECT_TRUE(batches.Finish().Ok());
}

struct LimitCase {
    const char* name;
    rlim_t limit;
    unsigned helpers;
};

class ArchiveExtractDescriptors : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ArchiveExtractDescriptors, EveryFileIsExtractedAtALowLimit) {
    testsupport::TempDir dir;
    const std::string path = dir / "many.zip";
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::create));
        const std::string source = dir.WriteFile("source.txt", "small file");
        for (int i = 0; i < kFiles; ++i)
            archive.ArchiveAddFile(source, std::string("d") + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt");
        archive.ArchiveClose();
    }
    std::vector<uint64_t> indices;
    for (int i = 0; i < kFiles; ++i)
        indices.push_back(static_cast<uint64_t>(i));
    const std::string into = dir / "out";
    std::filesystem::create_directories(into);

    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::readOnly));
    testsupport::OpenFileLimitGuard low(GetParam().limit);
    ASSERT_TRUE(low.Ok());
    int refused = 0;
    std::string first;
    ASSERT_TRUE(archive.ArchiveExtractEntries(indices, into, true, GetParam().helpers,
                                              [&](uint64_t, const CZipException* failure) {
                                                  if (failure && refused++ == 0)
                                                      first = failure->what();
                                                  return true;
                                              }));
    EXPECT_EQ(refused, 0) << first;
    size_t found = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(into))
        found += item.is_regular_file();
    EXPECT_EQ(found, static_cast<size_t>(kFiles));
}

INSTANTIATE_TEST_SUITE_P(Limits, ArchiveExtractDescriptors,
                         ::testing::Values(LimitCase{"limit64_3helpers", 64, 3}, LimitCase{"limit300_16helpers", 300, 16}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// An extraction into naming batches whose process runs out of descriptors midway (the limit lowered
// to those it holds and two more, so that beyond those only what it gives back can be opened again)
// extracts every entry all the same: an entry that finds none free waits until the helpers, the
// entries ahead and the batches have given theirs back, and is tried again; so does the batches'
// look at a folder's path once its files are named.
TEST(ArchiveExtractDescriptors, AnEntryShortOfDescriptorsWaitsForThoseTheExtractionGivesBack) {
    testsupport::TempDir dir;
    constexpr int kCount = 300;
    constexpr int kFreeLeft = 2;
    const std::vector<uint64_t> indices = MakeArchiveOfSmallFiles(dir, dir / "many.zip", kCount);
    const std::string into = dir / "out";
    std::filesystem::create_directories(into);
    // each file named as it comes: the entries ahead on the helpers hold most of what is open
    NamingBatches::Bounds oneByOne;
    oneByOne.files = 1;
    oneByOne.most = 1;
    NamingBatches batches(oneByOne);
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "many.zip", ArchiveOpenMode::readOnly));
    archive.ArchiveSetNamingBatches(&batches);
    LookAtTheTypesOnce(archive, batches, dir);
    int told = 0;
    std::string first;
    {
        const testsupport::OpenFileLimitGuard limits(testsupport::OpenFileLimitGuard::Soft());  // put back after it
        EXPECT_TRUE(archive.ArchiveExtractEntries(indices, into, true, 3, [&](uint64_t, const CZipException* failure) {
            if (failure && first.empty())
                first = failure->what();
            if (++told == kCount / 6)
                LimitToFree(kFreeLeft);
            return true;
        }));
    }
    EXPECT_TRUE(first.empty()) << first;
    EXPECT_TRUE(batches.Finish().Ok());
    archive.ArchiveEndExtraction();
    for (const NamingBatches::Failure& failure : batches.TakeFailures())
        ADD_FAILURE() << failure.error.Text();
    for (int i = 0; i < kCount; ++i) {
        std::ifstream in(into + "/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt");
        const std::string content(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(content, "small file " + std::to_string(i)) << i;
    }
}

// Where nothing of the extraction holds a descriptor to give back, an entry that finds none free
// fails for that want, told once (a caller that answers false, as a restore does, ends there), and
// nothing of it is left: no folder, no file, no temporary name.
TEST(ArchiveExtractDescriptors, AnEntryWithNothingToWaitForFailsForWantOfDescriptors) {
    testsupport::TempDir dir;
    const std::vector<uint64_t> indices = MakeArchiveOfSmallFiles(dir, dir / "few.zip", 40);
    const std::string into = dir / "out";
    std::filesystem::create_directories(into);
    NamingBatches batches(NamingBatches::Bounds{});
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(dir / "few.zip", ArchiveOpenMode::readOnly));
    archive.ArchiveSetNamingBatches(&batches);
    LookAtTheTypesOnce(archive, batches, dir);
    std::vector<int> codes;  // of the failures told, 0 for an entry extracted
    {
        const testsupport::OpenFileLimitGuard limits(testsupport::OpenFileLimitGuard::Soft());  // put back after it
        LimitToFree(0);
        EXPECT_TRUE(archive.ArchiveExtractEntries(indices, into, true, 3, [&](uint64_t, const CZipException* failure) {
            codes.push_back(failure ? failure->m_fileFailure.SystemCode() : 0);
            return false;
        }));
    }
    EXPECT_EQ(codes, std::vector<int>{EMFILE});
    EXPECT_TRUE(batches.Finish().Ok());
    archive.ArchiveEndExtraction();
    EXPECT_TRUE(std::filesystem::is_empty(into));
}

// A file whose folders are all new, two deep or a dozen deep (a Java project's packages), extracted
// with the same few descriptors free and nothing held to give back: the folders above the one made
// are looked at one at a time on the way up, so a deep chain takes no more descriptors than a
// shallow one, and the file is extracted either way.
TEST(ArchiveExtractDescriptors, AFileUnderADozenNewFoldersTakesNoMoreDescriptorsThanUnderTwo) {
    constexpr int kFree = 4;  // the target folder, the folder made and two on the way up from it
    struct DepthCase {
        const char* name;
        const char* folders;
    };
    const DepthCase cases[] = {
        {"two deep", "c/d"},
        {"a dozen deep", "src/main/java/org/example/shop/orders/service/impl/d/e/f"},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string entry = std::string(c.folders) + "/f.txt";
        {
            ArchiveObject archive;
            ASSERT_TRUE(archive.ArchiveOpen(dir / "deep.zip", ArchiveOpenMode::create));
            archive.ArchiveAddFile(dir.WriteFile("source.txt", "small file"), entry);
            archive.ArchiveClose();
        }
        const std::string into = dir / "out";
        std::filesystem::create_directories(into);
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(dir / "deep.zip", ArchiveOpenMode::readOnly));
        // once while descriptors are free (LookAtTheTypesOnce says why), then again at the limit
        (void)ArchiveError(CZipException(CZipException::fileError, Error("opening", "/", EMFILE)), "opening", "/");
        archive.ArchiveExtractEntry(0, dir / "warm");
        archive.ArchiveEndExtraction();
        std::string failed;
        {
            const testsupport::OpenFileLimitGuard limits(testsupport::OpenFileLimitGuard::Soft());  // put back after it
            LimitToFree(kFree);
            EXPECT_TRUE(archive.ArchiveExtractEntries({0}, into, true, 1, [&](uint64_t, const CZipException* failure) {
                if (failure)
                    failed = failure->what();
                return true;
            }));
        }
        EXPECT_EQ(failed, "");
        archive.ArchiveEndExtraction();
        std::ifstream in(into + "/" + entry);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "small file");
    }
}

// An archive kept open between extractions (the ZIP viewer's) holds the target folders for the
// entries to come until its caller ends its extractions: then no descriptor below the target is
// left (a file system extracted to can be unmounted), and the next extraction opens them again.
// A run of files into one folder, which the helpers look up once for all of them, is among them.
TEST(ArchiveEndExtraction, LetsGoOfTheTargetFoldersUntilTheNextExtraction) {
    testsupport::TempDir dir;
    const std::string path = dir / "few.zip";
    std::vector<std::string> names = {"d/e/f1.txt", "d/f2.txt", "g.txt"};
    for (int i = 0; i < 60; ++i)
        names.push_back("h/f" + std::to_string(i) + ".txt");
    {
        ArchiveObject archive;
        ASSERT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::create));
        const std::string source = dir.WriteFile("source.txt", "small file");
        for (const std::string& name : names)
            archive.ArchiveAddFile(source, name);
        archive.ArchiveClose();
    }
    ArchiveObject archive;
    ASSERT_TRUE(archive.ArchiveOpen(path, ArchiveOpenMode::readOnly));
    const std::string target = dir / "out";
    std::vector<uint64_t> indices;
    for (uint64_t i = 0; i < names.size(); ++i)
        indices.push_back(i);
    struct ExtractCase {
        const char* name;
        std::function<void()> extract;
    };
    const ExtractCase cases[] = {
        {"one by one", [&] {
             for (const uint64_t index : indices)
                 archive.ArchiveExtractEntry(index, target);
         }},
        {"on helper threads", [&] {
             archive.ArchiveExtractEntries(indices, target, true, 3, [](uint64_t, const CZipException* failure) {
                 EXPECT_EQ(failure, nullptr);
                 return true;
             });
         }},
    };
    for (const ExtractCase& c : cases) {
        for (int round = 0; round < 2; ++round) {
            std::filesystem::remove_all(target);
            std::filesystem::create_directories(target);
            c.extract();
            EXPECT_FALSE(testsupport::DescriptorsBelow(target).empty()) << c.name << ": held for the entries to come";
            archive.ArchiveEndExtraction();
            EXPECT_EQ(testsupport::DescriptorsBelow(target), std::vector<std::string>{}) << c.name;
            for (const std::string& name : names)
                EXPECT_TRUE(std::filesystem::is_regular_file(target + "/" + name)) << c.name << " " << name << " " << round;
        }
    }
}

}  // namespace
