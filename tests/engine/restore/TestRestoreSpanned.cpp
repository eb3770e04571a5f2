// A backup spanned over removable disks (a loop-mounted image whose disks the user changes) is
// restored disk by disk: the restore asks for each disk it needs by number, the user puts it in,
// and every file comes back. Needs root for the loop device; skipped elsewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/core/DriveLabel.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/LoopMount.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadTree;
using testsupport::RestoreHome;
using platform::ui::Answer;

std::string Noise(size_t size, unsigned seed) {
    std::string text(size, '\0');
    std::mt19937 random(seed);
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

TEST(RestoreSpanned, EachDiskIsAskedForByNumberAndEveryFileComesBack) {
    RestoreHome m;
    testsupport::LoopMount disk(m.home.dir, m.home.dir / "disk", "QB_DISK");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    const std::string shelf = m.home.dir / "shelf";
    fs::create_directories(shelf);
    m.AddProject([&](CBkProject& project) {
        project.Target.iTargetType = projects::TargetType::RemovableDrive;
        project.Target.drive.Drive = disk.MountPoint();
        project.Target.drive.DriveType = platform::DriveType::Removable;
    });
    m.targetFolder = disk.MountPoint() + "/Docs/";
    // Backing up, the user takes each full disk out (its file goes to the shelf, by number) and
    // puts an empty one in.
    int full = 0;
    m.user->Reply("Please, insert disk", Answer::Ok, true);
    m.user->onQuestion = [&](const std::string& text) {
        if (!text.starts_with("Please, insert disk"))
            return;
        const std::string kept = shelf + "/" + std::to_string(++full);
        fs::create_directories(kept);
        for (const auto& item : fs::directory_iterator(m.targetFolder))
            fs::copy_file(item.path(), kept + "/" + item.path().filename().string());
        fs::remove_all(m.targetFolder);
    };
    m.Write("a.txt", "small a");
    m.Write("sub/big.bin", Noise(4 << 20, 3));
    m.Write("z.txt", "small z");
    const std::string archive = m.Run(true);
    ASSERT_FALSE(archive.empty());
    ASSERT_GE(full, 1) << "the archive took one disk: nothing to change";
    const int last = full + 1;
    // The last disk is in the drive: shelve it too.
    fs::create_directories(shelf + "/" + std::to_string(last));
    for (const auto& item : fs::directory_iterator(m.targetFolder))
        fs::copy_file(item.path(), shelf + "/" + std::to_string(last) + "/" + item.path().filename().string());

    // Restoring, the user puts in the disk asked for.
    std::vector<int> asked;
    m.user->TakeAsked();
    m.user->Reply("Please, Insert the disk number", Answer::Ok, true);
    m.user->onQuestion = [&](const std::string& text) {
        const std::string prefix = "Please, Insert the disk number ";
        if (!text.starts_with(prefix))
            return;
        const int number = std::stoi(text.substr(prefix.size()));
        asked.push_back(number);
        fs::remove_all(m.targetFolder);
        fs::create_directories(m.targetFolder);
        for (const auto& item : fs::directory_iterator(shelf + "/" + std::to_string(number)))
            fs::copy_file(item.path(), m.targetFolder + item.path().filename().string());
        platform::SetDriveLabel(disk.MountPoint(), "pkback# " + std::string(number < 10 ? "00" : "0") +
                                                       std::to_string(number));
    };
    const std::string into = m.home.dir / "restored/";
    const RestoreHome::Outcome outcome = m.Restore(archive, into, [&](engine::RestoreRequest& request) {
        request.source.iTargetType = projects::TargetType::RemovableDrive;
        request.source.drive.Drive = disk.MountPoint();
        request.mode = engine::RestoreMode::RemovableProject;
    });
    EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure << ::testing::PrintToString(outcome.asked);
    EXPECT_FALSE(outcome.errors) << ::testing::PrintToString(outcome.failed);
    EXPECT_EQ(ReadTree(into), m.trees.back());
    EXPECT_FALSE(asked.empty());
    for (const int number : asked)
        EXPECT_TRUE(number >= 1 && number <= last) << number;
    EXPECT_TRUE(m.ProjectIsFree());

    // The user answers OK without changing the disk: the disk is not given, as when the question
    // is cancelled (the restore stops, no file is told as damaged), after a bounded number of asks.
    asked.clear();
    m.user->onQuestion = [&](const std::string& text) {
        const std::string prefix = "Please, Insert the disk number ";
        if (text.starts_with(prefix)) asked.push_back(std::stoi(text.substr(prefix.size())));
    };
    fs::remove_all(m.targetFolder);
    fs::create_directories(m.targetFolder);
    for (const auto& item : fs::directory_iterator(shelf + "/" + std::to_string(last)))
        fs::copy_file(item.path(), m.targetFolder + item.path().filename().string());
    platform::SetDriveLabel(disk.MountPoint(), "pkback# " + std::string(last < 10 ? "00" : "0") + std::to_string(last));
    const RestoreHome::Outcome notGiven = m.Restore(archive, m.home.dir / "again/", [&](engine::RestoreRequest& request) {
        request.source.iTargetType = projects::TargetType::RemovableDrive;
        request.source.drive.Drive = disk.MountPoint();
        request.mode = engine::RestoreMode::RemovableProject;
    });
    EXPECT_EQ(notGiven.result, CZkBkDiskReadThread::kResultCancelled)
        << notGiven.failure << ::testing::PrintToString(notGiven.failed);
    EXPECT_FALSE(asked.empty());
    EXPECT_LE(asked.size(), 3u) << ::testing::PrintToString(asked);
    EXPECT_TRUE(m.ProjectIsFree());
}

}  // namespace
