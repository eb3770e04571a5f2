#include "projects/config/StaleTempFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/TempFiles.h"
#include "projects/config/CZkBkConfig.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/KilledSave.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using testsupport::EnvGuard;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

size_t TempFilesBelow(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += platform::IsTempFileName(entry.path().filename());
    return count;
}

}  // namespace

// Saves killed in each of the program's folders leave their temporary files; the start-up sweep of
// the next run removes them all, and leaves a deeper folder (not the program's to sweep) alone.
TEST(StaleTempFilesTest, StartUpRemovesWhatKilledSavesLeftInTheProgramsFolders) {
    TempDir dir;
    EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
    env.Set("TMPDIR", dir / "tmp");
    for (const char* name : {"home/Plugin", "tmp", "Bk/Proj/Data"})
        fs::create_directories(dir / name);
    CZkBkConfig config(dir / "home/QuentoBackup.ini");
    config.BackupFolder = dir / "Bk/";
    const std::string temp = config.BuildTempFolder();

    const std::string killedSaves[] = {dir / "home/QuentoBackup.ini", dir / "home/Plugin/Docs.fsh",
                                       dir / "Bk/BkFiles.lst",        dir / "Bk/Proj/project.cfg",
                                       temp + "view.txt",             dir / "Bk/Proj/Data/deep.txt"};
    for (const std::string& path : killedSaves)
        ASSERT_TRUE(testsupport::KillWriteBeforeRename(path)) << path;
    ASSERT_EQ(TempFilesBelow(dir.Path()), 6u);

    const platform::Result<size_t> swept = projects::RemoveStaleTempFiles(config);
    ASSERT_TRUE(swept) << swept.GetError().Text();
    EXPECT_EQ(*swept, 5u);
    EXPECT_EQ(TempFilesBelow(dir.Path()), 1u);
    EXPECT_EQ(TempFilesBelow(dir / "Bk/Proj/Data"), 1u);
}

namespace {

// Answers every opening of the folders marked (a fanotify group of the super user's), and at the
// first, before it answers, calls `first` with the folder being opened.
class HoldOpenings {
public:
    HoldOpenings(const std::vector<std::string>& folders, std::function<void(const struct stat&)> first)
        : m_group(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC)), m_first(std::move(first)) {
        for (const std::string& folder : folders)
            if (m_group >= 0 && fanotify_mark(m_group, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, folder.c_str()) != 0)
                m_marked = false;
        if (m_group >= 0 && m_marked && pipe2(m_stop, O_CLOEXEC) == 0)
            m_answering = std::thread([this] { Answer(); });
    }
    ~HoldOpenings() {
        if (m_answering.joinable()) {
            (void)!write(m_stop[1], "x", 1);
            m_answering.join();
            close(m_stop[0]);
            close(m_stop[1]);
        }
        if (m_group >= 0)
            close(m_group);  // answers whatever is still asked
    }
    bool Ready() const { return m_answering.joinable(); }

private:
    void Answer() {
        bool called = false;
        alignas(fanotify_event_metadata) char events[4096];
        for (;;) {
            pollfd waits[2] = {{m_group, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0)
                continue;
            if (waits[1].revents != 0)
                return;
            ssize_t got = read(m_group, events, sizeof events);
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(events); FAN_EVENT_OK(event, got);
                 event = FAN_EVENT_NEXT(event, got)) {
                if (event->fd < 0)
                    continue;
                struct stat st {};
                if (!called && fstat(event->fd, &st) == 0) {
                    called = true;
                    m_first(st);
                }
                const fanotify_response allow{event->fd, FAN_ALLOW};
                (void)!write(m_group, &allow, sizeof allow);
                close(event->fd);
            }
        }
    }

    int m_group;
    bool m_marked = true;
    int m_stop[2] = {-1, -1};
    std::function<void(const struct stat&)> m_first;
    std::thread m_answering;
};

}  // namespace

// The backup folder is one another user can write in. Once the sweep listed it, as it opens the
// first project folder, she moves the other away and puts a link to a folder of hers at its name,
// where a save of hers was killed: the sweep never follows the link, and her file stays.
TEST(StaleTempFilesTest, LinkPutAtAProjectFoldersNameAfterTheListingIsNotFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "root sweeps, another user swaps";
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
    env.Set("TMPDIR", dir / "tmp");
    for (const char* name : {"home/Plugin", "tmp", "Bk/A", "Bk/B", "hers"})
        fs::create_directories(dir / name);
    ASSERT_EQ(chmod((dir / "Bk").c_str(), 0777), 0);
    ASSERT_EQ(chown((dir / "hers").c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    for (const char* path : {"Bk/A/project.cfg", "Bk/B/project.cfg", "hers/notes.txt"})
        ASSERT_TRUE(testsupport::KillWriteBeforeRename(dir / path)) << path;
    for (const auto& entry : fs::directory_iterator(dir / "hers"))
        ASSERT_EQ(lchown(entry.path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    CZkBkConfig config(dir / "home/QuentoBackup.ini");
    config.BackupFolder = dir / "Bk/";

    struct stat a {};
    ASSERT_EQ(stat((dir / "Bk/A").c_str(), &a), 0);
    std::string first;
    bool swapped = false;
    HoldOpenings hold({dir / "Bk/A", dir / "Bk/B"}, [&](const struct stat& opened) {
        first = opened.st_ino == a.st_ino ? "A" : "B";
        const std::string other = dir / ("Bk/" + std::string(first == "A" ? "B" : "A"));
        const std::string hers = dir / "hers";
        swapped = testsupport::RunAsUser(testsupport::kNobody, [&] {
                      return rename(other.c_str(), (other + ".away").c_str()) == 0 &&
                                     symlink(hers.c_str(), other.c_str()) == 0
                                 ? 0
                                 : 1;
                  }) == 0;
    });
    if (!hold.Ready())
        GTEST_SKIP() << "no fanotify permission events here";

    const platform::Result<size_t> swept = projects::RemoveStaleTempFiles(config);
    ASSERT_TRUE(swept) << swept.GetError().Text();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(TempFilesBelow(dir / "hers"), 1u) << "her file removed through her link";
    EXPECT_EQ(TempFilesBelow(dir / ("Bk/" + first)), 0u);
}
