// Many writers on one log file at once: seconds under the sanitizers (label slow).
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"
#include "common/CLogFile.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/common/LogLines.h"
#include "tests/support/TempDir.h"

using testsupport::Texts;

// Threads of this process and a second process append to one file: every line arrives whole,
// once, and each writer's lines keep their order.
TEST(CLogFile, ThreadsAndProcessesAppendWholeLinesInOrder) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 150;
    const std::string payload(120, 'x');
    auto writeLines = [&](CLogFile& log, const std::string& writer) {
        bool ok = true;
        for (int i = 0; i < kLinesEach; ++i) {
            log.AddLine(writer + " " + std::to_string(i) + " " + payload);
            ok = log.Flush() && ok;
        }
        return ok;
    };

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLogFile log;
        const bool ok = log.Open(path) && writeLines(log, "P");
        _exit(ok ? 0 : 1);
    }
    {
        CLogFile log;
        ASSERT_TRUE(log.Open(path));
        std::vector<std::thread> threads;
        std::vector<int> results(kThreads, 0);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { results[t] = writeLines(log, "T" + std::to_string(t)); });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(results, std::vector<int>(kThreads, 1));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::map<std::string, int> next;
    for (const std::string& text : Texts(dir.ReadFile("backup.log"))) {
        std::istringstream fields(text);
        std::string writer, rest;
        int number = -1;
        fields >> writer >> number >> rest;
        ASSERT_TRUE(fields.eof() && rest == payload && (writer == "P" || (writer.size() == 2 && writer[0] == 'T')))
            << "broken line: " << text;
        EXPECT_EQ(number, next[writer]++) << "writer " << writer;
    }
    EXPECT_EQ(next.size(), size_t(kThreads + 1));
    for (const auto& [writer, count] : next)
        EXPECT_EQ(count, kLinesEach) << writer;
}
