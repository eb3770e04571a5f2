// A backup run killed outright (SIGKILL) while it writes its archive: what earlier runs left (the
// catalogue, their archives) is untouched, and the next run, which finds the killed run's
// temporary files, succeeds with an archive that 7z reads. The run is the command-line driver in a
// process of its own, in a program home of the test's.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

struct KillCase {
    const char* name;
    const char* type;  // of the run that is killed and of the one after it
    bool aes;
};

const KillCase kKillCases[] = {
    {"IncrementalRun", "incremental", false},
    {"FullRunWithAes", "full", true},
};

class KilledRunTest : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override {
        if (!testsupport::HasProgram("7z"))
            GTEST_SKIP() << "7z is not installed";
        fs::create_directories(m_dir / "tmp");
        fs::create_directories(m_dir / "out");
        for (int i = 0; i < 40; ++i)
            m_dir.WriteFile("data/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt",
                            std::string(100 + i * 37, static_cast<char>('a' + i % 26)));
        m_dir.WriteFile("password", "kill-test secret\n");
    }

    std::vector<std::string> Command(const std::string& type) const {
        std::vector<std::string> argv = {QB_BACKUPBENCH, "run",   "--home", m_dir / "home", "--root",
                                         m_dir / "data", "--type", type,    "--target",     m_dir / "out"};
        if (GetParam().aes) {
            for (const char* arg : {"--password-file", "", "--aes"})
                argv.push_back(arg);
            argv[argv.size() - 2] = m_dir / "password";
        }
        return argv;
    }

    // A run to its end, not held by the run-control thread; the archive it made (empty when none).
    std::string RunToEnd(const std::string& type) {
        std::string output;
        std::string errors;
        std::vector<std::string> argv = Command(type);
        argv.push_back("--unthrottled");
        const int status = RunWithTemp(argv, &output, &errors);
        EXPECT_EQ(status, 0) << output << errors;
        const size_t at = output.find("archive: ");
        return at == std::string::npos ? std::string() : output.substr(at + 9, output.find('\n', at) - at - 9);
    }

    // Archives are named by the second in which their run named them: a run starts in a second
    // after the one the previous run ended in.
    void StartInANewSecond() {
        ASSERT_TRUE(testsupport::WaitFor([&] { return std::time(nullptr) > m_lastEnd; }));
    }

    int RunWithTemp(const std::vector<std::string>& argv, std::string* output, std::string* errors) {
        StartInANewSecond();
        std::vector<std::string> withEnv = {"env", "TMPDIR=" + m_dir / "tmp"};
        withEnv.insert(withEnv.end(), argv.begin(), argv.end());
        const int status = RunProgram(withEnv, output, errors);
        m_lastEnd = std::time(nullptr);
        return status;
    }

    // 7z's command on the archive, with the password when there is one; its exit status.
    int SevenZip(const std::string& command, const std::string& archive, std::string* output) const {
        std::vector<std::string> argv = {"7z", command, "-ba", archive};
        if (GetParam().aes)
            argv.push_back("-pkill-test secret");
        return RunProgram(argv, output, output);
    }

    void ExpectArchiveTests(const std::string& archive) const {
        ASSERT_FALSE(archive.empty());
        std::string output;
        EXPECT_EQ(SevenZip("t", archive, &output), 0) << archive << "\n" << output;
    }

    // The temporary archive being written in the target folder, or empty.
    std::string TemporaryArchive() const {
        for (const auto& item : fs::directory_iterator(m_dir / "out"))
            if (item.path().filename().string().starts_with("Bench_t"))
                return item.path().string();
        return {};
    }

    // Files below the folder whose name holds `part`.
    static std::vector<std::string> FilesNamed(const std::string& folder, const std::string& part) {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(folder))
            if (item.is_regular_file() && item.path().filename().string().find(part) != std::string::npos)
                found.push_back(item.path().string());
        return found;
    }

    TempDir m_dir;
    std::time_t m_lastEnd = 0;
};

TEST_P(KilledRunTest, EarlierArchivesAndCatalogueSurviveAndTheNextRunSucceeds) {
    const std::string first = RunToEnd("full");
    ExpectArchiveTests(first);
    m_dir.WriteFile("data/d1/changed.txt", "a file the second run stores");
    const std::string second = RunToEnd("incremental");
    ExpectArchiveTests(second);
    const std::string catalogue = m_dir / "home/Projects/Bench/LastFilesList.lst";
    const std::string catalogueBefore = testsupport::ReadWholeFile(catalogue);
    ASSERT_FALSE(catalogueBefore.empty());

    // A file that does not compress, large enough that the run is still writing when the archive
    // has grown past 1 MB. The run that is killed is held by the run-control thread as the
    // program's runs are.
    {
        std::mt19937_64 random(16);
        std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
        std::ofstream big(m_dir / "data/big.bin", std::ios::binary);
        for (int mb = 0; mb < 12; ++mb) {
            for (uint64_t& word : block)
                word = random();
            big.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    std::vector<std::string> argv = {"env", "TMPDIR=" + m_dir / "tmp"};
    for (const std::string& arg : Command(GetParam().type))
        argv.push_back(arg);
    StartInANewSecond();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    bool exited = false;
    const bool growing = testsupport::WaitFor(
        [&] {
            if (waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                return true;
            }
            const std::string temporary = TemporaryArchive();
            std::error_code error;
            return !temporary.empty() && fs::file_size(temporary, error) > (1u << 20) && !error;
        },
        std::chrono::seconds(120));
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    m_lastEnd = std::time(nullptr);
    ASSERT_TRUE(growing) << "the temporary archive never grew past 1 MB";
    ASSERT_FALSE(exited) << "the run ended before it was killed, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_FALSE(TemporaryArchive().empty()) << "the killed run left its temporary archive";
    EXPECT_FALSE(FilesNamed(m_dir / "tmp", "ListBench#").empty()) << "the killed run left its temporary catalogue";

    EXPECT_EQ(testsupport::ReadWholeFile(catalogue), catalogueBefore) << "the catalogue is the second run's";
    ExpectArchiveTests(first);
    ExpectArchiveTests(second);

    const std::string killedArchive = TemporaryArchive();
    const std::string next = RunToEnd(GetParam().type);
    ExpectArchiveTests(next);
    EXPECT_NE(next, second);
    EXPECT_NE(testsupport::ReadWholeFile(catalogue), catalogueBefore) << "the next run's catalogue took its place";
    EXPECT_EQ(FilesNamed(m_dir / "tmp", "ListBench#"), std::vector<std::string>{})
        << "the killed run's temporary catalogue is removed";
    EXPECT_EQ(FilesNamed(m_dir.Path(), ".qbtmp-"), std::vector<std::string>{});
    std::string listing;
    EXPECT_EQ(SevenZip("l", next, &listing), 0) << listing;
    EXPECT_NE(listing.find("big.bin"), std::string::npos) << listing;
    // The killed run's own partial archive is under a name of its own, apart from the next run's,
    // and the next run removed it.
    EXPECT_NE(killedArchive, next);
    EXPECT_FALSE(fs::exists(killedArchive)) << "the killed run's partial archive is left in the target";
}

INSTANTIATE_TEST_SUITE_P(Runs, KilledRunTest, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
