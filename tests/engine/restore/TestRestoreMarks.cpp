// The marks of restores under way: one is on the disk while a restore writes its files and gone
// once they are; one left by a restore that never ended (a power cut) makes the next restore of its
// folders write every file again, also of changed files only, since a file the cut left torn may
// have its stored size and time.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/restore/RestoreMarks.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TempFiles.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadTree;
using testsupport::RestoreHome;

// The name of a mark a restore of this process would have had before the machine was restarted.
std::string NameFromAnotherBoot(int restore) {
    return testsupport::FromAnotherBoot(platform::ProcessOwnerTag() + "." + std::to_string(restore));
}

void PlantMark(const std::string& name, const std::vector<std::string>& roots) {
    fs::create_directories(engine::RestoreMarkFolder());
    std::string text;
    for (const std::string& root : roots)
        text.append(root).push_back('\0');
    std::ofstream(engine::RestoreMarkFolder() + "/" + name, std::ios::binary) << text;
}

std::vector<std::string> MarksThere() {
    std::vector<std::string> names;
    if (fs::is_directory(engine::RestoreMarkFolder()))
        for (const auto& item : fs::directory_iterator(engine::RestoreMarkFolder()))
            names.push_back(item.path().filename().string());
    return names;
}

TEST(RestoreMarks, OnlyMarksOfRestoresThatAreGoneCount) {
    testsupport::TempDir home;
    testsupport::EnvGuard programHome{"QUENTOBACKUP_HOME", home.Path()};
    engine::RestoreMark running;
    ASSERT_TRUE(running.Begin({"/srv/running/"}));
    PlantMark(NameFromAnotherBoot(1), {"/home/ana/docs/", "/home/ana/mail/"});
    PlantMark("not a mark.1", {"/home/ana/"});

    const engine::LeftRestoreMarks left = engine::LeftRestoreMarks::Find();
    const struct {
        const char* root;
        bool covered;
    } cases[] = {
        {"/home/ana/docs/", true},       // named
        {"/home/ana/mail/", true},       // the second root of the same mark
        {"/home/ana/docs/2026/", true},  // a folder inside a marked one
        {"/home/ana/", true},            // holds a marked folder
        {"/home/ana/docsold/", false},   // a name that only starts alike
        {"/srv/running/", false},        // the restore of this process is still under way
        {"/srv/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(left.Covers(c.root), c.covered) << c.root;

    running.End();
    EXPECT_EQ(MarksThere().size(), 2u) << "the ended restore's mark is gone, the others stay";
}

TEST(RestoreMarks, AMarkGoesOnlyWhenEveryFolderItNamesWasWrittenAgain) {
    testsupport::TempDir home;
    testsupport::EnvGuard programHome{"QUENTOBACKUP_HOME", home.Path()};
    PlantMark(NameFromAnotherBoot(1), {"/a/", "/b/"});
    PlantMark(NameFromAnotherBoot(2), {"/a/"});

    engine::LeftRestoreMarks::Find().RemoveHealed({"/a/", "/c/"});
    EXPECT_EQ(MarksThere(), std::vector<std::string>{NameFromAnotherBoot(1)});
    engine::LeftRestoreMarks::Find().RemoveHealed({"/b/", "/a/"});
    EXPECT_TRUE(MarksThere().empty());
}

// What a power cut leaves of a new file whose data never reached the disk: its stored size and
// time, zeros inside.
void TearLikeACut(const std::string& path) {
    const auto time = fs::last_write_time(path);
    const auto size = fs::file_size(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
    fs::last_write_time(path, time);
}

TEST(RestoreMarks, ARestoreLeftByACutIsWrittenAgainWholeThenTrustedAgain) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < 12; ++i)
        m.Write(std::string("d") + std::to_string(i % 3) + "/file " + std::to_string(i) + ".txt",
                std::string(300 + i, static_cast<char>('a' + i)));
    m.Run(true);
    const testsupport::Tree& newer = m.trees.back();
    const std::string into = m.home.dir / "restored/";
    const auto onlyModified = [](engine::RestoreRequest& request) { request.options.bOnlyModified = true; };

    // while the files are written the restore's mark names where they go; at its end it is gone
    std::atomic<int> markedWhileWriting{0};
    platform::AtomicFile::WrittenHook = [&](const std::string& path) {
        if (!path.starts_with(into))
            return;
        for (const std::string& name : MarksThere()) {
            const platform::Result<std::string> text = platform::ReadWholeFile(engine::RestoreMarkFolder() + "/" + name);
            if (text && *text == into + std::string(1, '\0'))
                ++markedWhileWriting;
        }
    };
    const RestoreHome::Outcome first = m.Restore(m.chain.back(), into);
    platform::AtomicFile::WrittenHook = nullptr;
    ASSERT_EQ(first.result, CZkBkDiskReadThread::kResultOk) << first.failure;
    EXPECT_EQ(markedWhileWriting, 12);
    EXPECT_TRUE(MarksThere().empty());

    const std::string torn = into + "d1/file 4.txt";
    TearLikeACut(torn);
    // a mark of another folder says nothing of these files
    PlantMark(NameFromAnotherBoot(1), {std::string(m.home.dir / "elsewhere/")});
    const RestoreHome::Outcome trusted = m.Restore(m.chain.back(), into, onlyModified);
    EXPECT_EQ(trusted.counts.unchanged, 12);

    // the cut's mark: every file is written again, and the mark goes
    PlantMark(NameFromAnotherBoot(2), {into});
    const RestoreHome::Outcome healed = m.Restore(m.chain.back(), into, onlyModified);
    ASSERT_EQ(healed.result, CZkBkDiskReadThread::kResultOk) << healed.failure;
    EXPECT_EQ(healed.counts.restored, 12);
    EXPECT_EQ(ReadTree(into), newer);
    EXPECT_EQ(MarksThere(), std::vector<std::string>{NameFromAnotherBoot(1)});

    const RestoreHome::Outcome after = m.Restore(m.chain.back(), into, onlyModified);
    EXPECT_EQ(after.counts.unchanged, 12);
    EXPECT_EQ(after.counts.restored, 0);
}

TEST(RestoreMarks, ARestoreThatCannotMarkItselfWritesNothing) {
    RestoreHome m;
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    m.Write("a.txt", "a");
    m.Run(true);
    std::ofstream(engine::RestoreMarkFolder()) << "a file where the marks' folder belongs";
    const std::string into = m.home.dir / "restored/";
    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed);
    EXPECT_NE(outcome.failure.find("could not note that it is under way"), std::string::npos) << outcome.failure;
    EXPECT_FALSE(fs::exists(into + "a.txt"));
}

}  // namespace
