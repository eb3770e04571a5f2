// The driver's answer to a command line it cannot take: status 2, the problem named on stderr before
// the usage, for the run and the restore command alike; nothing is run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// One refused command line. The problem is the text expected between "backupbench: " and the
// usage, with "@" replaced there too; empty means the usage stands alone.
struct BadLine {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's temporary folder
    std::string problem;
};

// Several rows leave out more than the problem they name, which pins what is told first:
// RunBadType has neither --home nor --root, yet the bad type must be the one reported.
// RunAesWithoutPassword gives both, so that only the password is lacking.
const BadLine kBadLines[] = {
    {"NoCommand", {}, ""},
    {"UnknownCommand", {"backup"}, "unknown command \"backup\""},
    {"RunValueMissing", {"run", "--home"}, "--home needs a value"},
    {"RunUnknownOption", {"run", "--home", "@/home", "--fast"}, "unknown option \"--fast\""},
    {"RunTwoPasswords", {"run", "--password", "a", "--password-file", "@/pw"}, "give one password"},
    {"RunUnreadablePasswordFile", {"run", "--password-file", "@/missing"}, "cannot read the password file @/missing"},
    {"RunEmptyPassword", {"run", "--password", ""}, "the password is empty"},
    {"RunBadType", {"run", "--type", "weekly"}, "--type takes full, incremental or differential, not \"weekly\""},
    {"RunNoHome", {"run", "--root", "@"}, "--home is missing"},
    {"RunNoRoot", {"run", "--home", "@/home"}, "give at least one --root"},
    {"RunBadProjectName", {"run", "--project", "a/b"}, "--project takes a project's name, not \"a/b\""},
    {"RunAesWithoutPassword", {"run", "--home", "@/home", "--root", "@", "--aes"}, "--aes needs a password"},
    {"RestoreValueMissing", {"restore", "--archive"}, "--archive needs a value"},
    {"RestoreUnknownOption", {"restore", "--home", "@/home", "--aes"}, "unknown option \"--aes\""},
    {"RestoreTwoPasswords", {"restore", "--password-file", "@/pw", "--password", "b"}, "give one password"},
    {"RestoreUnreadablePasswordFile", {"restore", "--password-file", "@/missing"}, "cannot read the password file @/missing"},
    {"RestoreBadOverwrite", {"restore", "--overwrite", "some"}, "--overwrite takes all, none or newer, not \"some\""},
    {"RestoreBadThreads", {"restore", "--threads", "4x"}, "--threads takes a number of threads, not \"4x\""},
    {"RestoreNoArchive", {"restore", "--home", "@/home"}, "--archive is missing"},
    {"RestoreArchiveNotAFile", {"restore", "--home", "@/home", "--archive", "@"}, "the archive @ is not a file"},
};

// The search resumes behind the inserted folder, so an "@" in the folder's own path is not
// replaced again, which could loop forever. With "/tmp/x", "@/home" becomes "/tmp/x/home" and the
// next search starts at 6.
std::string WithFolder(std::string text, const std::string& folder) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

class BackupBenchArguments : public testing::TestWithParam<BadLine> {};

TEST_P(BackupBenchArguments, EndsWithTheProblemAndTheUsage) {
    testsupport::TempDir dir;
    // The rows with two passwords name this file, so it must be readable; "@/missing" is never
    // made.
    dir.WriteFile("pw", "secret\n");
    std::vector<std::string> argv = {QB_BACKUPBENCH};
    for (const std::string& arg : GetParam().args)
        argv.push_back(WithFolder(arg, dir.Path()));
    std::string output;
    std::string errors;
    EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), 2) << errors;
    EXPECT_EQ(output, "");
    const std::string problem = WithFolder(GetParam().problem, dir.Path());
    // The usage is cut from the output itself, so its wording is not pinned here. If there is
    // none, find gives npos and substr throws, which fails the test.
    const std::string usage = errors.substr(errors.find("usage: backupbench"));
    // Comparing the whole text proves that nothing else is said: for UnknownCommand, one line
    // naming "backup" and then the usage.
    EXPECT_EQ(errors, (problem.empty() ? "" : "backupbench: " + problem + "\n") + usage);
    // Rows that pass "@/home" would leave this folder behind if the driver had started work.
    EXPECT_FALSE(std::filesystem::exists(dir / "home")) << "a bad command line ran";
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Lines, BackupBenchArguments, testing::ValuesIn(kBadLines),
                         [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST(BackupBenchArgumentsHelp, PrintsTheUsageOnStandardOutput) {
    // Help is asked for alone, after a command and after another option; the last line lacks
    // --root and must still end with 0.
    const std::vector<std::string> lines[] = {{"--help"}, {"restore", "-h"}, {"run", "--home", "x", "--help"}};
    for (const std::vector<std::string>& args : lines) {
        std::vector<std::string> argv = {QB_BACKUPBENCH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        EXPECT_EQ(testsupport::RunProgram(argv, &output), 0) << args.front();
        // rfind from position 0 matches only at the very start, so nothing may precede the usage;
        // help for restore opens with the run line too.
        EXPECT_EQ(output.rfind("usage: backupbench run", 0), 0u) << output;
    }
}

}  // namespace
