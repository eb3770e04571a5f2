// Entries written ahead on helper threads hold descriptors (each file's and its folder's) until
// they are named: at a low limit of open files they leave the calling thread room to name them, so
// that an extraction refuses a file only when it truly cannot open it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform;

constexpr int kFiles = 3000;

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
