// What the command-line driver says of its run: the files and bytes it stored, so that a benchmark
// row can be read against the tree it was given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bench/backup/OutputLine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::OutputLine;

TEST(BackupBenchOutput, TellsTheFilesAndBytesItStoredAndLeavesHiddenFilesOut) {
    testsupport::TempDir dir;
    uint64_t bytes = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string content(100 + i * 37, 'x');
        dir.WriteFile("data/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", content);
        bytes += content.size();
    }
    dir.WriteFile("data/.hidden", "left out, as the header says");
    const std::vector<std::string> argv = {QB_BACKUPBENCH, "run",   "--home", dir / "home", "--root",
                                           dir / "data",   "--type", "full",  "--unthrottled"};
    std::string output;
    std::string errors;
    ASSERT_EQ(testsupport::RunProgram(argv, &output, &errors), 0) << output << errors;
    EXPECT_EQ(OutputLine(output, "result"), "0") << output;
    EXPECT_EQ(OutputLine(output, "files"), "12") << output;
    EXPECT_EQ(OutputLine(output, "bytes"), std::to_string(bytes)) << output;
}

}  // namespace
