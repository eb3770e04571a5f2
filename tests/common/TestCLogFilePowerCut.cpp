#include "common/CLogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Flush.h"
#include "tests/common/LogLines.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PowerCutCase {
    const char* name;
    // What the log is given after the line "written before"; the lines readers see at once; the
    // lines it must keep through a cut.
    std::function<void(CLogFile&)> then;
    std::vector<std::string> written;
    std::vector<std::string> kept;
};

// The disk's journal commits only every five minutes here, so after a power cut a log holds what
// was forced to the disk and nothing else. The end of a run, an error line and the shut-down force
// every line written before them; a plain line on its own costs no wait for the disk.
TEST(CLogFilePowerCut, ErrorLinesTheEndOfARunAndShutDownReachTheDisk) {
    testsupport::TempDir dir;
    testsupport::LoopMount disk(dir, dir / "disk", "QB_LOGS", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    const std::vector<PowerCutCase> cases = {
        {"plain", [](CLogFile&) {}, {"written before"}, {}},
        {"error", [](CLogFile& log) {
             log.AddLine("#E#PRJ#Docs#the disk is full");
             ASSERT_TRUE(log.Flush());
         }, {"written before", "#E#PRJ#Docs#the disk is full"}, {"written before", "#E#PRJ#Docs#the disk is full"}},
        {"run-end", [](CLogFile& log) {
             log.AddLine("#N#PRJ#Docs#the run ends");
             ASSERT_TRUE(log.FlushToDisk());
         }, {"written before", "#N#PRJ#Docs#the run ends"}, {"written before", "#N#PRJ#Docs#the run ends"}},
        {"forced-after", [](CLogFile& log) { ASSERT_TRUE(log.FlushToDisk()); }, {"written before"}, {"written before"}},
        {"shut-down", [](CLogFile& log) {
             log.AddLine("closing");
             ASSERT_TRUE(log.Close());
         }, {"written before", "closing"}, {"written before", "closing"}},
    };
    std::vector<std::unique_ptr<CLogFile>> logs;
    for (const PowerCutCase& c : cases) {
        const std::string path = disk.MountPoint() + "/" + c.name + ".log";
        // The file and its name are on the disk before the case begins.
        {
            CLogFile made;
            ASSERT_TRUE(made.Open(path));
            ASSERT_TRUE(made.Close());
        }
        ASSERT_TRUE(platform::FlushFolder(disk.MountPoint()).Ok());
        logs.push_back(std::make_unique<CLogFile>());
        CLogFile& log = *logs.back();
        ASSERT_TRUE(log.Open(path));
        log.AddLine("written before");
        ASSERT_TRUE(log.Flush());
        c.then(log);
        // Every line is there for readers at once, forced to the disk or not.
        EXPECT_EQ(testsupport::Texts(ReadLog(path)), c.written) << c.name;
    }

    const auto cut = testsupport::LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    for (const PowerCutCase& c : cases)
        EXPECT_EQ(testsupport::Texts(ReadLog(cut->MountPoint() + "/" + c.name + ".log")), c.kept) << c.name;
}

}  // namespace
