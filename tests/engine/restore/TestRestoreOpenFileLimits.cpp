// A restore in a process whose open-file limits (soft and hard) are low: its batches, its helpers
// and their files ahead shrink to the descriptors that are free, down to one file at a time, and
// where the descriptors run out all the same it waits for its own to be closed rather than fail a
// file or a folder, so that every file is restored whole, into an empty folder and over older
// versions alike, and no temporary folder is left. Far below that (a limit of 8, where the program
// itself holds most), either every file is restored or, where nothing of the restore held a
// descriptor to wait for, the restore ends at once with the want of descriptors as its reason: the
// files it restored whole and counted, the others told as not restored, nothing half made.

#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Sanitizers.h"
#include "platform/core/TempFiles.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/engine/restore/RestoreOfItsOwn.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

constexpr const char* kLimitedArchiveVariable = "QB_TEST_LIMITED_RESTORE_ARCHIVE";
constexpr const char* kLimitedIntoVariable = "QB_TEST_LIMITED_RESTORE_INTO";
constexpr const char* kLimitedOutcomeVariable = "QB_TEST_LIMITED_RESTORE_OUTCOME";
// Under ThreadSanitizer, which looks at the helpers' waits for descriptors rather than at the count,
// a fifth of them: the waits are the same, and each file costs twenty times as much there.
#if defined(QB_THREAD_SANITIZER)
constexpr int kLimitedFiles = 600;
#else
constexpr int kLimitedFiles = 3000;
#endif

// How a restore under low limits ended, as its process wrote it down.
struct LimitedOutcome {
    int result = -1;
    int restored = -1;
    int failed = -1;
    std::string failure;  // the end's failure, on a line of its own
};

// The restore the test below runs in a process of its own, under the limits prlimit set: the
// archive kLimitedArchiveVariable names into kLimitedIntoVariable; how it ended is written to the
// file kLimitedOutcomeVariable names.
TEST(RestoreAtOpenFileLimits, RestoreOfItsOwn) {
    const char* archive = std::getenv(kLimitedArchiveVariable);
    const char* into = std::getenv(kLimitedIntoVariable);
    const char* outcome = std::getenv(kLimitedOutcomeVariable);
    if (!archive || !into || !outcome)
        GTEST_SKIP() << "a restore the test below runs in a process of its own";
    testsupport::RestoreWithoutWindows(archive, into, [outcome](CZkBkDiskReadThread& worker) {
        std::ofstream(outcome) << worker.GetResult() << ' ' << worker.GetCounts().restored << ' '
                               << worker.GetCounts().failed << '\n' << worker.GetFailureMessage() << '\n';
    }, 0);  // as many helpers as the cores allow
}

// That restore run by prlimit with both limits at `limit`, its outcome written to `written`; an
// outcome with result -1 where its process did not end well.
LimitedOutcome RunRestoreAtLimit(const std::string& archive, const std::string& into, const std::string& written,
                                 int limit) {
    fs::remove(written);
    testsupport::EnvGuard from{kLimitedArchiveVariable, archive};
    testsupport::EnvGuard to{kLimitedIntoVariable, into};
    testsupport::EnvGuard told{kLimitedOutcomeVariable, written};
    const std::string both = std::to_string(limit);
    const int status = testsupport::RunTestOfItsOwn("RestoreAtOpenFileLimits.RestoreOfItsOwn",
                                                    {"prlimit", "--nofile=" + both + ":" + both});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    LimitedOutcome outcome;
    std::ifstream in(written);
    in >> outcome.result >> outcome.restored >> outcome.failed;
    in.ignore(1);
    std::getline(in, outcome.failure);
    return outcome;
}

// Below this limit the program's own descriptors leave the restore too few for every folder it
// makes (a folder made takes its parent's, its own and those it is seen in place with, however deep
// it lies): the restore may end with the want of descriptors instead.
constexpr int kEveryFileFrom = 16;

// The trees restored and the limits they are restored at: a few folders of many files, many
// folders nested three deep (each folder made as the restore meets it, which takes descriptors of
// its own) at the lowest limits, and a source tree whose folders lie a dozen deep (as a Java
// project's packages do) at the limits where every file is restored.
struct TreeCase {
    const char* name;
    std::string (*path)(int file);
    std::vector<int> limits;
};
const TreeCase kTrees[] = {
    {"FewFolders", [](int i) { return "d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt"; },
     {8, 16, 24, 32, 64}},
    {"ManyFolders",
     [](int i) {
         return "a" + std::to_string(i % 10) + "/b" + std::to_string(i % 100) + "/c" + std::to_string(i % 300) + "/f" +
                std::to_string(i) + ".txt";
     },
     {8, 16, 24}},
    {"DeepFolders",
     [](int i) {
         return "src/main/java/org/example/shop/orders/service/impl/d" + std::to_string(i % 30) + "/e" +
                std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt";
     },
     {16, 24}},
};

// Under AddressSanitizer the limits below kEveryFileFrom are left out: UndefinedBehaviorSanitizer,
// built in with it, looks at the memory of an object whose type it checks through a pipe, which a
// process with no descriptor free cannot make, and then reports a fault that is not there. The
// ThreadSanitizer tree runs them.
#if defined(QB_ADDRESS_SANITIZER)
constexpr int kLowestLimitRun = kEveryFileFrom;
#else
constexpr int kLowestLimitRun = 0;
#endif

// What a restore that ended for want of descriptors left: every file it counted restored whole, the
// others as they were (absent, or their older version) and told as not restored; the want its reason.
void ExpectStoppedShortOfDescriptors(const LimitedOutcome& outcome, const testsupport::Tree& restored,
                                     const testsupport::Tree& wanted, bool replacing) {
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed);
    EXPECT_NE(outcome.failure.find("hay demasiados archivos abiertos"), std::string::npos) << outcome.failure;
    int whole = 0;
    for (const auto& [relative, file] : restored) {
        const auto source = wanted.find(relative);
        ASSERT_NE(source, wanted.end()) << relative;
        if (source->second == file)
            ++whole;
        else
            EXPECT_TRUE(replacing && file.content == "an older version") << relative;
    }
    EXPECT_EQ(outcome.restored, whole);
    EXPECT_EQ(outcome.restored + outcome.failed, kLimitedFiles);
}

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
    const std::string written = m.home.dir / "outcome.txt";
    for (const int limit : GetParam().limits) {
        if (limit < kLowestLimitRun)
            continue;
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
            const LimitedOutcome outcome = RunRestoreAtLimit(m.chain.back(), into, written, limit);
            if (limit < kEveryFileFrom && outcome.result != CZkBkDiskReadThread::kResultOk) {
                ExpectStoppedShortOfDescriptors(outcome, testsupport::ReadTree(into), m.trees.back(), replacing);
            } else {
                EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
                EXPECT_EQ(outcome.restored, kLimitedFiles);
                EXPECT_EQ(outcome.failed, 0);
                EXPECT_TRUE(testsupport::ReadTree(into) == m.trees.back());
            }
            for (const auto& item : fs::recursive_directory_iterator(into))
                EXPECT_FALSE(platform::IsTempFileName(item.path().filename().string())) << item.path();
        }
    }
}

constexpr const char* kLimitedRunVariable = "QB_TEST_LIMITED_RUN";
constexpr const char* kWholeRunVariable = "QB_TEST_LIMITED_RUN_WHOLE";
// The run's open-file limits, "soft:hard": the process sets them itself once its project is saved,
// so that only the run is made at them, not the test's own making of the tree and the project.
constexpr const char* kRunLimitsVariable = "QB_TEST_LIMITED_RUN_LIMITS";
constexpr int kRaisedLimit = 4096;  // the hard limit of the runs at a low soft one

// The regular files below `folder` as ReadTree reads them, with a descriptor or two at a time
// however deep they lie: at both limits low a tree a dozen folders deep cannot be walked holding a
// descriptor for each of its folders.
testsupport::Tree ReadTreeFrugally(const std::string& folder) {
    static testsupport::Tree* reading = nullptr;
    static std::string base;
    testsupport::Tree tree;
    reading = &tree;
    base = folder.ends_with('/') ? folder : folder + "/";
    const auto seen = [](const char* path, const struct stat*, int, struct FTW*) {
        if (fs::is_regular_file(path))
            (*reading)[std::string(path).substr(base.size())] = testsupport::ReadTreeFile(path);
        return 0;
    };
    EXPECT_EQ(::nftw(base.c_str(), seen, 2, FTW_PHYS), 0) << folder;
    reading = nullptr;
    return tree;
}

// The backup run the test below runs in a process of its own, whose open-file limits it sets
// low (kRunLimitsVariable): a full run of kLimitedFiles files in the tree of kTrees that kLimitedRunVariable names. Once
// it has ended the soft limit is raised again, as far as the hard one lets it, and what it left is
// looked at: an archive that restores to the whole tree, or (unless kWholeRunVariable is set) a run
// that failed with the want of descriptors as its reason and left no temporary file behind.
TEST(RunAtOpenFileLimits, RunOfItsOwn) {
    const char* tree = std::getenv(kLimitedRunVariable);
    if (!tree)
        GTEST_SKIP() << "a run the test below runs in a process of its own";
    const bool whole = std::getenv(kWholeRunVariable) != nullptr;
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < kLimitedFiles; ++i)
        m.Write(kTrees[std::atoi(tree)].path(i), std::string(50 + i % 300, static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(m.Project().Save()) << m.Project().GetError().Text();
    const char* limits = std::getenv(kRunLimitsVariable);
    ASSERT_TRUE(limits && std::strchr(limits, ':'));
    struct rlimit low {};
    low.rlim_cur = std::strtoul(limits, nullptr, 10);
    low.rlim_max = std::strtoul(std::strchr(limits, ':') + 1, nullptr, 10);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    platform::ThreadHandle run = testsupport::RunHome::Start(*m.control, 0, true);
    ASSERT_EQ(run.Wait(600000), platform::WaitResult::Signalled);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    const std::string log = m.home.Log();
    std::vector<std::string> made;
    if (fs::is_directory(m.targetFolder))
        for (const auto& item : fs::directory_iterator(m.targetFolder))
            if (item.path().extension() == ".zip")
                made.push_back(item.path().string());
    for (const std::string& folder : {m.home.config.BackupFolder, m.home.config.sTempFolder})
        EXPECT_TRUE(testsupport::TemporaryFiles(folder).empty()) << folder;
    if (made.empty()) {
        EXPECT_FALSE(whole) << log;
        EXPECT_NE(log.find("hay demasiados archivos abiertos"), std::string::npos) << log;
        return;
    }
    ASSERT_EQ(made.size(), 1u);
    // Stored whole: no file left out for want of a descriptor, none told as unreadable.
    EXPECT_EQ(log.find("#W#"), std::string::npos) << log;
    EXPECT_EQ(log.find("#E#"), std::string::npos) << log;
    const std::string into = m.home.dir / "into/";
    fs::create_directories(into);
    const RestoreHome::Outcome restored = m.Restore(made.front(), into);
    EXPECT_EQ(restored.result, CZkBkDiskReadThread::kResultOk) << restored.failure;
    EXPECT_EQ(restored.counts.restored, kLimitedFiles);
    EXPECT_TRUE(ReadTreeFrugally(into) == ReadTreeFrugally(m.Root()));
}

// The limits a run is made at: a low soft limit the program may raise (up to a hard one of 4096),
// and both limits low, where it may not raise them. At 24 every file is stored all the same: the
// store waits for its own descriptors (the files its workers open ahead). At 16 the program's own
// (its logs, their locks and folders, its home, the project's folder and project.cfg, the archive)
// leave the store fewer than a file's open takes (its root's, its folder's and its own): the run
// may end saying it wanted descriptors.
struct RunLimits {
    int soft;
    int hard;
    bool whole;  // every file stored, never a run that ends for want of descriptors
};
const RunLimits kRunLimits[] = {
    {kEveryFileFrom, kRaisedLimit, false}, {24, kRaisedLimit, false}, {kEveryFileFrom, kEveryFileFrom, false},
    {24, 24, true}};

// The backup run itself at the limits the restore above holds to, over each tree: every file
// stored, or the run ends saying it wanted descriptors and leaves nothing half made; never a run
// that tells of success with folders or files left out for want of a descriptor.
TEST(RunAtOpenFileLimits, EveryFileIsStoredOrTheWantOfDescriptorsIsTold) {
#if defined(QB_ADDRESS_SANITIZER)
    // UndefinedBehaviorSanitizer's look at an object's type through a pipe fails in a process
    // with no descriptor free and reports a fault that is not there (see kLowestLimitRun): the
    // run's process is told to pass over that check alone.
    testsupport::TempDir ubsan;
    const std::string suppressions = ubsan.WriteFile("ubsan.supp", "vptr:*\n");
    const char* options = std::getenv("UBSAN_OPTIONS");
    testsupport::EnvGuard typeChecks{"UBSAN_OPTIONS",
                                     std::string(options ? options : "") + ":suppressions=" + suppressions};
#endif
    for (size_t tree = 0; tree < std::size(kTrees); ++tree) {
        for (const RunLimits& limits : kRunLimits) {
            const std::string both = std::to_string(limits.soft) + ":" + std::to_string(limits.hard);
            SCOPED_TRACE(std::string(kTrees[tree].name) + ", limits " + both);
            testsupport::EnvGuard run{kLimitedRunVariable, std::to_string(tree)};
            testsupport::EnvGuard wholeRun{kWholeRunVariable, limits.whole ? "1" : ""};
            testsupport::EnvGuard runLimits{kRunLimitsVariable, both};
            const int status = testsupport::RunTestOfItsOwn("RunAtOpenFileLimits.RunOfItsOwn");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
}

}  // namespace
