// A restore in a process whose open-file limits (soft and hard) are low: its batches, its helpers
// and their files ahead shrink to the descriptors that are free, down to one file at a time, and
// where the descriptors run out all the same it waits for its own to be closed rather than fail a
// file or a folder, so that every file is restored whole, into an empty folder and over older
// versions alike, and no temporary folder is left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/TempFiles.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/engine/restore/RestoreOfItsOwn.h"
#include "tests/support/EnvGuard.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

constexpr const char* kLimitedArchiveVariable = "QB_TEST_LIMITED_RESTORE_ARCHIVE";
constexpr const char* kLimitedIntoVariable = "QB_TEST_LIMITED_RESTORE_INTO";
// Under ThreadSanitizer, which looks at the helpers' waits for descriptors rather than at the count,
// a fifth of them: the waits are the same, and each file costs twenty times as much there.
#if defined(__SANITIZE_THREAD__)
constexpr int kLimitedFiles = 600;
#else
constexpr int kLimitedFiles = 3000;
#endif

// The restore the test below runs in a process of its own, under the limits prlimit set: the
// archive kLimitedArchiveVariable names into kLimitedIntoVariable; it fails unless the restore ends well.
TEST(RestoreAtOpenFileLimits, RestoreOfItsOwn) {
    const char* archive = std::getenv(kLimitedArchiveVariable);
    const char* into = std::getenv(kLimitedIntoVariable);
    if (!archive || !into)
        GTEST_SKIP() << "a restore the test below runs in a process of its own";
    testsupport::RestoreWithoutWindows(archive, into, [](CZkBkDiskReadThread& worker) {
        EXPECT_EQ(worker.GetResult(), CZkBkDiskReadThread::kResultOk) << worker.GetFailureMessage();
        EXPECT_FALSE(worker.HasErrors());
        EXPECT_EQ(worker.GetCounts().restored, kLimitedFiles);
    }, 0);  // as many helpers as the cores allow
}

// The exit status of that restore run by prlimit with both limits at `limit`.
int RunRestoreAtLimit(const std::string& archive, const std::string& into, int limit) {
    testsupport::EnvGuard from{kLimitedArchiveVariable, archive};
    testsupport::EnvGuard to{kLimitedIntoVariable, into};
    const std::string both = std::to_string(limit);
    return testsupport::RunTestOfItsOwn("RestoreAtOpenFileLimits.RestoreOfItsOwn",
                                        {"prlimit", "--nofile=" + both + ":" + both});
}

// The trees restored and the limits they are restored at: a few folders of many files, and many
// folders nested three deep (each folder made as the restore meets it, which takes descriptors of
// its own) at the lowest limits.
struct TreeCase {
    const char* name;
    std::string (*path)(int file);
    std::vector<int> limits;
};
const TreeCase kTrees[] = {
    {"FewFolders", [](int i) { return "d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt"; },
     {16, 24, 32, 64}},
    {"ManyFolders",
     [](int i) {
         return "a" + std::to_string(i % 10) + "/b" + std::to_string(i % 100) + "/c" + std::to_string(i % 300) + "/f" +
                std::to_string(i) + ".txt";
     },
     {16, 24}},
};

class RestoreAtOpenFileLimitsOf : public ::testing::TestWithParam<TreeCase> {};

INSTANTIATE_TEST_SUITE_P(Trees, RestoreAtOpenFileLimitsOf, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST_P(RestoreAtOpenFileLimitsOf, EveryFileIsRestoredWholeAtLowLimits) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < kLimitedFiles; ++i)
        m.Write(GetParam().path(i), std::string(50 + i % 300, static_cast<char>('a' + i % 26)));
    m.Run(true);
    const std::string into = m.home.dir / "into/";
    for (const int limit : GetParam().limits) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + (replacing ? ", over older versions" : ", into an empty folder"));
            fs::remove_all(into);
            fs::create_directories(into);
            if (replacing) {
                for (const auto& [relative, file] : m.trees.back()) {
                    fs::create_directories(fs::path(into + relative).parent_path());
                    std::ofstream(into + relative, std::ios::binary) << "an older version";
                }
            }
            const int status = RunRestoreAtLimit(m.chain.back(), into, limit);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_TRUE(testsupport::ReadTree(into) == m.trees.back());
            for (const auto& item : fs::recursive_directory_iterator(into))
                EXPECT_FALSE(platform::IsTempFileName(item.path().filename().string())) << item.path();
        }
    }
}

}  // namespace
