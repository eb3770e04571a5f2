// Root restores many folders into a folder another user can write, while she puts folders of her own
// at the temporary names the restore makes its folders under (between their making and their
// rename): no name ever holds a folder of hers as the restore's (given root's owner or mode, or
// holding root's files), no file is counted restored that is not at its name, and each folder she
// took from the restore fails with its files, named. Once in a set order (the restore's own
// hooks, on every run), once with her as a process of her own racing it (she wins some or none).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/FolderMaker.h"
#include "platform/core/TempFiles.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RestoreHome;

// The words the list of failures reads for the names she takes: a new folder's temporary name, its
// name once renamed, a file's name once written, and a folder the extraction holds.
constexpr const char* kTemporaryNameTaken = "otra carpeta ocupó el nombre temporal de la carpeta nueva; no se usa";
constexpr const char* kFolderNameTaken = "el nombre no quedó con la carpeta hecha (otra la sustituyó); no se usa";
constexpr const char* kFileNameTaken = "su nombre no quedó con el archivo escrito (otro lo movió o lo sustituyó)";
constexpr const char* kExtractionFolderReplaced =
    "otra carpeta ocupa ahora el nombre de la carpeta en la que se estaba extrayendo; no se usa";

constexpr uid_t kHer = testsupport::kNobody;
constexpr mode_t kHerMode = 0755;

std::string FolderName(int i) { return "d" + std::to_string(i); }
std::string FileContent(int i) { return "the file of folder " + std::to_string(i); }

// A backup of `count` folders of one file each, all root's (0700: the restore makes them so).
void BackUpFolders(RestoreHome& m, int count) {
    m.AddProject();
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    for (int i = 0; i < count; ++i)
        m.Write(FolderName(i) + "/f.txt", FileContent(i));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(chmod((m.Root() + FolderName(i)).c_str(), 0700), 0);
    m.Run(true);
}

// A folder another user can write in, for the restore to make its folders in.
std::string SharedFolder(const testsupport::TempDir& dir) {
    EXPECT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string into = dir / "shared";
    EXPECT_TRUE(fs::create_directory(into));
    EXPECT_EQ(chmod(into.c_str(), 0777), 0);
    return into + "/";
}

struct Looked {
    bool there = false;
    struct stat st {};
};
Looked LookAt(const std::string& path) {
    Looked result;
    result.there = lstat(path.c_str(), &result.st) == 0;
    return result;
}

// What the restore left in `into` of `count` folders, against its outcome: every file counted is
// at its name in a folder of root's; every folder of hers, wherever it stands, is as she made it and
// holds only what is hers; every folder of root's not at its name (she moved it) is empty; each
// folder that is not the restore's fails, named. How many names she took.
int ExpectNothingOfHersTakenAndEveryCountedFileAtItsName(const std::string& into, int count,
                                                         const RestoreHome::Outcome& outcome) {
    int atTheirNames = 0;
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        const std::string folder = into + FolderName(i);
        const Looked at = LookAt(folder);
        if (at.there && at.st.st_uid == kHer) {
            ++taken;
        } else if (at.there && at.st.st_uid == 0 && testsupport::ReadAll(folder + "/f.txt") == FileContent(i)) {
            EXPECT_EQ(at.st.st_mode & 07777, 0700u) << folder;
            ++atTheirNames;
            continue;
        }
        EXPECT_TRUE(testsupport::Mentions(outcome.failed, folder + "/")) << folder << " not named among the failures";
    }
    EXPECT_EQ(outcome.counts.restored, atTheirNames);
    EXPECT_EQ(outcome.counts.restored + outcome.counts.failed, count);
    for (const auto& item : fs::recursive_directory_iterator(into)) {
        const Looked found = LookAt(item.path());
        if (found.st.st_uid == kHer) {
            if (S_ISDIR(found.st.st_mode)) {
                EXPECT_EQ(found.st.st_mode & 07777, kHerMode) << item.path() << ": not as she made it";
            }
            continue;
        }
        // root's: a file at its name, a folder at its name, or a folder she moved away, empty
        const std::string parent = item.path().parent_path().string() + "/";
        EXPECT_NE(LookAt(parent).st.st_uid, kHer) << item.path() << ": root's, in a folder of hers";
        if (parent == into && S_ISDIR(found.st.st_mode) && !item.path().filename().string().starts_with("d")) {
            EXPECT_TRUE(fs::is_empty(item.path())) << item.path() << ": moved away by her, and written in";
        }
    }
    return taken;
}

// Folders of hers, made ahead: "hers-<i>" in `into`, each with a folder "sub" of hers.
void MakeHerFolders(const std::string& into, const std::set<int>& which) {
    for (const int i : which) {
        const std::string hers = into + "hers-" + std::to_string(i);
        ASSERT_EQ(mkdir(hers.c_str(), kHerMode), 0);
        ASSERT_EQ(mkdir((hers + "/sub").c_str(), kHerMode), 0);
        ASSERT_EQ(chmod(hers.c_str(), kHerMode), 0);
        ASSERT_EQ(lchown(hers.c_str(), kHer, kHer), 0);
        ASSERT_EQ(lchown((hers + "/sub").c_str(), kHer, kHer), 0);
    }
}

// The temporary folder `into` holds for the folder at `path`, moved to "away-<i>", and her folder
// "hers-<i>" put at its name.
void SwapTemporaryFolder(const std::string& into, const std::string& path, int i) {
    const std::string name = fs::path(path).filename().string() + ".qbtmp-";
    for (const auto& item : fs::directory_iterator(into)) {
        if (!item.path().filename().string().starts_with(name))
            continue;
        ASSERT_EQ(rename(item.path().c_str(), (into + "away-" + std::to_string(i)).c_str()), 0);
        ASSERT_EQ(rename((into + "hers-" + std::to_string(i)).c_str(), item.path().c_str()), 0);
        return;
    }
    ADD_FAILURE() << "no temporary folder for " << path;
}

class RestoreFolderRace : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "a root restore and another user";
    }
    void TearDown() override {
        platform::FolderMaker::MadeHook = nullptr;
        platform::FolderMaker::GivenHook = nullptr;
        platform::AtomicFile::WrittenHook = nullptr;
    }
};

// Her folder put at the temporary name before the restore opens it (the restore's own folder moved
// away), and after the restore gave its own its owner and mode (her folder then renamed to the name).
TEST_F(RestoreFolderRace, HerFoldersSwappedInAtEitherMomentFailNamedAndKeepEverythingOfHersHers) {
    constexpr int kFolders = 30;
    RestoreHome m;
    BackUpFolders(m, kFolders);
    const std::string into = SharedFolder(m.home.dir);
    std::set<int> beforeOpen, beforeRename;
    for (int i = 1; i < kFolders; i += 3) {
        beforeOpen.insert(i);
        beforeRename.insert(i + 1);
    }
    MakeHerFolders(into, beforeOpen);
    MakeHerFolders(into, beforeRename);
    const auto swapIn = [&](const std::set<int>& which) {
        return [&into, &which](const std::string& path) {
            for (const int i : which)
                if (path == into + FolderName(i))
                    SwapTemporaryFolder(into, path, i);
        };
    };
    platform::FolderMaker::MadeHook = swapIn(beforeOpen);
    platform::FolderMaker::GivenHook = swapIn(beforeRename);

    const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
    EXPECT_TRUE(outcome.errors);
    const int taken = ExpectNothingOfHersTakenAndEveryCountedFileAtItsName(into, kFolders, outcome);
    EXPECT_EQ(taken, static_cast<int>(beforeRename.size())) << "the renames took her folders to their names";
    EXPECT_EQ(outcome.counts.failed, static_cast<int>(beforeOpen.size() + beforeRename.size()));
    EXPECT_TRUE(testsupport::Mentions(outcome.failed, kTemporaryNameTaken));
    EXPECT_TRUE(testsupport::Mentions(outcome.failed, kFolderNameTaken));
    for (const int i : beforeOpen)
        EXPECT_FALSE(fs::exists(fs::symlink_status(into + FolderName(i)))) << i;
}

// A folder higher up than the file's own, made by the restore, moved aside by her and her link put
// at its name: as a file below it is written (the file then lands in the folder she moved), or as
// a folder below it is made. The name reaches them only through her link, which the restore itself
// never follows: they are not at their names and fail, named; the file beside, outside her move,
// is restored.
TEST_F(RestoreFolderRace, HerLinkInPlaceOfAFolderHigherUpFailsWhatIsBelowIt) {
    struct Case {
        const char* moment;
        bool asFolderIsMade;  // else as the file is written
        const char* reason;
    };
    for (const Case& c : {Case{"file written", false, kFileNameTaken},
                          Case{"folder made", true, kFolderNameTaken}}) {
        SCOPED_TRACE(c.moment);
        RestoreHome m;
        m.AddProject();
        m.targetFolder = m.home.config.BackupFolder + "Docs/";
        m.Write("top/sub/f.txt", FileContent(0));
        m.Write("other/f.txt", FileContent(1));
        ASSERT_EQ(chmod((m.Root() + "top").c_str(), 0700), 0);
        ASSERT_EQ(chmod((m.Root() + "top/sub").c_str(), 0700), 0);
        m.Run(true);
        const std::string into = SharedFolder(m.home.dir);
        bool moved = false;
        const auto moveAside = [&](const std::string& path) {
            if (moved || path.find(into + "top/sub") != 0)
                return;
            moved = true;
            const std::string top = into + "top";
            const std::string aside = into + "aside";
            EXPECT_EQ(testsupport::RunAsUser(kHer,
                                             [&] {
                                                 return rename(top.c_str(), aside.c_str()) == 0 &&
                                                                symlink("aside", top.c_str()) == 0
                                                            ? 0
                                                            : 1;
                                             }),
                      0);
        };
        if (c.asFolderIsMade)
            platform::FolderMaker::GivenHook = moveAside;
        else
            platform::AtomicFile::WrittenHook = moveAside;

        const RestoreHome::Outcome outcome = m.Restore(m.chain.back(), into);
        platform::FolderMaker::GivenHook = nullptr;
        platform::AtomicFile::WrittenHook = nullptr;
        ASSERT_TRUE(moved);
        EXPECT_TRUE(S_ISLNK(LookAt(into + "top").st.st_mode));
        EXPECT_EQ(testsupport::ReadAll(into + "other/f.txt"), FileContent(1));
        EXPECT_TRUE(outcome.errors);
        EXPECT_EQ(outcome.counts.restored, 1);
        EXPECT_EQ(outcome.counts.failed, 1);
        EXPECT_TRUE(testsupport::Mentions(outcome.failed, into + "top/sub/"));
        EXPECT_TRUE(testsupport::Mentions(outcome.failed, c.reason));
    }
}

// A folder the restore made and already named files in, moved away by her between two of its files
// and a plain folder of hers put at its name: the files still to come look the folder up again (a
// new batch, or the extraction's own next look), and what stands there now is not the folder the
// restore made; where the files lie a level below it, their folder is missing in hers and would be
// made there. No file or folder of root's lands in her folder, and every file not at its name in
// root's folder fails, named; alone or with helper threads.
TEST_F(RestoreFolderRace, HerFolderPutAtTheNameOfAFolderBeingFilledTakesNoFileOfRoots) {
    constexpr int kFiles = 300;
    struct Case {
        const char* files;  // their folder, below the one she takes ("d0")
        unsigned threads;
    };
    for (const Case& c : {Case{"d0/", 1}, Case{"d0/", 4}, Case{"d0/e/", 1}, Case{"d0/e/", 4}}) {
        SCOPED_TRACE(std::string(c.files) + " " + std::to_string(c.threads));
        RestoreHome m;
        m.AddProject();
        m.targetFolder = m.home.config.BackupFolder + "Docs/";
        for (int i = 0; i < kFiles; ++i)
            m.Write(c.files + ("f" + std::to_string(i)) + ".txt", FileContent(i));
        ASSERT_EQ(chmod((m.Root() + "d0").c_str(), 0700), 0);
        m.Run(true);
        const std::string into = SharedFolder(m.home.dir);
        const std::string folder = into + "d0";
        // her move as the restore tells of its tenth file there: files written before it, files after
        int told = 0;
        bool swapped = false;
        testsupport::RecordingView view;
        view.onStatus = [&](const std::string& status) {
            if (swapped || status.find(std::string(c.files) + "f") == std::string::npos || ++told < 10)
                return;
            swapped = true;
            EXPECT_EQ(testsupport::RunAsUser(kHer,
                                             [&] {
                                                 return rename(folder.c_str(), (into + "away").c_str()) == 0 &&
                                                                mkdir(folder.c_str(), 0777) == 0 &&
                                                                chmod(folder.c_str(), 0777) == 0
                                                            ? 0
                                                            : 1;
                                             }),
                      0);
        };
        const RestoreHome::Outcome outcome = m.Restore(
            m.chain.back(), into, [&](engine::RestoreRequest& r) { r.extractThreads = c.threads; }, &view);
        ASSERT_TRUE(swapped);
        ASSERT_EQ(LookAt(folder).st.st_uid, kHer);
        std::vector<std::string> rootsInHers;
        for (const auto& item : fs::recursive_directory_iterator(folder))
            if (LookAt(item.path()).st.st_uid != kHer)
                rootsInHers.push_back(item.path());
        EXPECT_TRUE(rootsInHers.empty()) << rootsInHers.size() << " of root's in her folder, first "
                                         << rootsInHers.front();
        EXPECT_TRUE(outcome.errors);
        EXPECT_EQ(outcome.counts.restored, 0) << "no file of the folder is at its name in root's folder";
        EXPECT_EQ(outcome.counts.failed, kFiles);
        EXPECT_TRUE(testsupport::Mentions(outcome.failed, into + c.files + "f"));
        if (c.threads == 1) {  // the helpers keep the folder they hold: their files land in the one moved away
            EXPECT_TRUE(testsupport::Mentions(outcome.failed, kExtractionFolderReplaced));
        }
    }
}

// She watches the folder and swaps each temporary folder the moment it appears, as a process of
// her own: whatever she wins, the restore holds nothing of hers as its own.
TEST_F(RestoreFolderRace, HerProcessSwappingEveryTemporaryFolderTakesNothingFromTheRestore) {
    constexpr int kFolders = 600;
    // she is forked before the restore's threads: she only waits until the folder is there
    testsupport::TempDir place;
    const std::string into = SharedFolder(place);
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    const pid_t her = fork();
    ASSERT_GE(her, 0);
    if (her == 0) {
        close(stop[1]);
        if (setgroups(0, nullptr) != 0 || setresgid(kHer, kHer, kHer) != 0 || setresuid(kHer, kHer, kHer) != 0)
            _exit(100);
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, into.c_str(), IN_CREATE | IN_ONLYDIR) < 0)
            _exit(101);
        int won = 0;
        int next = 0;
        const auto prepare = [&] {
            const std::string hers = into + "hers-" + std::to_string(next);
            return mkdir(hers.c_str(), kHerMode) == 0 && mkdir((hers + "/sub").c_str(), kHerMode) == 0 &&
                   chmod(hers.c_str(), kHerMode) == 0 && chmod((hers + "/sub").c_str(), kHerMode) == 0;
        };
        if (!prepare())
            _exit(102);
        alignas(inotify_event) char events[64 * 1024];
        for (;;) {
            pollfd waits[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0)
                continue;
            if (waits[1].revents != 0)
                break;
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (!(event->mask & IN_ISDIR) || event->len == 0 || !platform::IsTempFileName(event->name))
                    continue;
                const std::string temporary = into + event->name;
                const std::string away = into + "away-" + std::to_string(next);
                if (rename(temporary.c_str(), away.c_str()) != 0)
                    continue;  // named already
                if (rename((into + "hers-" + std::to_string(next)).c_str(), temporary.c_str()) == 0)
                    ++won;
                ++next;
                if (!prepare())
                    _exit(102);
            }
        }
        _exit(won > 99 ? 99 : won);
    }
    close(stop[0]);

    RestoreHome::Outcome outcome;
    int taken = 0;
    {
        RestoreHome m;
        BackUpFolders(m, kFolders);
        outcome = m.Restore(m.chain.back(), into);
        close(stop[1]);
        int status = 0;
        ASSERT_EQ(waitpid(her, &status, 0), her);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 100) << "status " << status;
        taken = ExpectNothingOfHersTakenAndEveryCountedFileAtItsName(into, kFolders, outcome);
        RecordProperty("swapsWon", WEXITSTATUS(status));
        RecordProperty("namesTaken", taken);
    }
    EXPECT_LE(outcome.counts.failed, kFolders);
}

}  // namespace
