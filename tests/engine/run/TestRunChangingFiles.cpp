// Files that keep changing while runs follow one another, each written by a thread of its own at
// 100 Hz as programs write them: a log appended to, and a database rewritten in place 4 KiB at a
// time. Neither is ever left out: every run's archive holds both (as 7z and unzip read them), the
// log's copy is a version it had (a prefix of what it holds at the end), the database's copy is
// named in a warning when its every read met a change, and the catalogue gives the size of the bytes
// each archive holds. The log, written since the run selected it and growing while it is read, is
// named in a warning too (a rewrite in place caught between its cut and its last write looks the
// same to the run), or in a note when it was not written between the two.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "projects/project/ProjectFileNames.h"
#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLarge = 8 * 1024 * 1024;
constexpr size_t kPage = 4096;

std::string Pattern(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    std::minstd_rand random(seed);
    for (char& c : bytes)
        c = static_cast<char>('a' + random() % 26);
    return bytes;
}

// A thread that writes to a file 100 times a second until it is stopped.
class Writer {
public:
    Writer(const std::string& path, bool append) : m_thread([this, path, append] { Work(path, append); }) {}
    ~Writer() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Writes() const { return m_writes; }

private:
    void Work(const std::string& path, bool append) {
        const int fd = ::open(path.c_str(), append ? O_WRONLY | O_APPEND : O_WRONLY);
        ASSERT_GE(fd, 0);
        std::minstd_rand random(7);
        while (!m_stop) {
            if (append) {
                const std::string line = "line " + std::to_string(m_writes.load()) + " " + Pattern(60, m_writes) + "\n";
                ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            } else {
                const std::string page = Pattern(kPage, 1000 + static_cast<uint32_t>(m_writes.load()));
                const off_t at = static_cast<off_t>(random() % (kLarge / kPage) * kPage);
                ASSERT_EQ(::pwrite(fd, page.data(), page.size(), at), static_cast<ssize_t>(page.size()));
            }
            ++m_writes;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_writes{0};
    std::thread m_thread;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RunChangingFiles, ALogAndADatabaseWrittenAt100HzAreInEveryRunsArchive) {
    testsupport::TreeChangeHome home;
    const std::string tree = home.Tree();
    // written long before the first run: not in the second a run read them (the next run takes those again)
    for (int i = 0; i < 20; ++i) {
        const std::string file =
            home.dir.WriteFile("tree/small/file" + std::to_string(i) + ".txt", Pattern(1000 + 37 * i, i));
        const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    const std::string log = home.dir.WriteFile("tree/app.log", Pattern(kLarge, 1));
    const std::string database = home.dir.WriteFile("tree/data.db", Pattern(kLarge, 2));
    const std::string cataloguePath = home.dir / ("Projects/Docs/" + std::string(projects::kCatalogueFileName));

    constexpr int kRuns = 4;
    std::vector<std::map<std::string, testsupport::CataloguedFile>> catalogued;
    std::vector<int> warnings;
    {
        Writer appending(log, true);
        Writer rewriting(database, false);
        for (int run = 0; run < kRuns; ++run) {
            const testsupport::TreeRunEnd end = home.Run(run == 0);
            EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
            EXPECT_EQ(end.errors, 0) << home.Log();
            warnings.push_back(end.warnings);
            catalogued.push_back(testsupport::CataloguedFiles(cataloguePath));
        }
        appending.Stop();
        rewriting.Stop();
        EXPECT_GT(appending.Writes(), 0);
        EXPECT_GT(rewriting.Writes(), 0);
    }
    const std::string logAtTheEnd = testsupport::ReadWholeFile(log);
    const std::string backupLog = home.Log();

    const std::vector<std::string> archives = home.Archives();
    ASSERT_EQ(archives.size(), static_cast<size_t>(kRuns)) << backupLog;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const std::string& archive = archives[static_cast<size_t>(run)];
        std::string output;
        EXPECT_EQ(testsupport::RunProgram({"unzip", "-tq", archive}, &output), 0) << output;
        const std::string out = home.dir / ("7z-" + std::to_string(run));
        ASSERT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-o" + out, archive}, &output), 0) << output;
        const std::string logCopy = testsupport::ReadWholeFile(out + "/tree/app.log");
        const std::string databaseCopy = testsupport::ReadWholeFile(out + "/tree/data.db");
        // the log as it was when the run opened it: no torn tail, nothing past the size it had then
        EXPECT_GE(logCopy.size(), kLarge);
        EXPECT_TRUE(logAtTheEnd.compare(0, logCopy.size(), logCopy) == 0) << "not a prefix of the log";
        EXPECT_EQ(databaseCopy.size(), kLarge);
        EXPECT_EQ(catalogued[static_cast<size_t>(run)].at("app.log").size, static_cast<int64_t>(logCopy.size()));
        EXPECT_EQ(catalogued[static_cast<size_t>(run)].at("data.db").size, static_cast<int64_t>(databaseCopy.size()));
        EXPECT_EQ(fs::exists(out + "/tree/small/file0.txt"), run == 0);
    }
    // Each warning of the runs names the database, read on every read while it was rewritten, or the
    // log, appended to since it was selected and while it was read.
    const std::string changed = "[" + tree + "/data.db] cambió mientras se leía: guardado como se leyó, puede ser inconsistente";
    const std::string logGrown = "[" + tree + "/app.log] cambió desde que se seleccionó; creció mientras se leía: "
                                 "guardado como era al abrirlo, ";
    int warned = 0;
    for (const int w : warnings)
        warned += w;
    const size_t logWarned = Count(backupLog, "#W#PRJ#Docs#" + logGrown);
    EXPECT_EQ(Count(backupLog, "#W#PRJ#Docs#"), static_cast<size_t>(warned)) << backupLog;
    EXPECT_EQ(Count(backupLog, "#W#PRJ#Docs#" + changed) + logWarned, static_cast<size_t>(warned)) << backupLog;
    EXPECT_EQ(Count(backupLog, "#W#PRJ#Docs#[" + tree + "/app.log]"), logWarned) << backupLog;
    EXPECT_EQ(Count(backupLog, " bytes, puede estar incompleto"), logWarned) << backupLog;
    EXPECT_GE(warned, 1) << backupLog;
    EXPECT_GE(Count(backupLog, "#N#PRJ#Docs#[" + tree + "/app.log] creció mientras se leía") + logWarned, 1u)
        << backupLog;
    EXPECT_EQ(backupLog.find("No se guarda ["), std::string::npos) << backupLog;
}

}  // namespace
