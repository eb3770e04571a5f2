#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/FolderMaker.h"
#include "platform/core/TempFiles.h"
#include "tests/support/KilledSave.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The temporary files of our form in the folder.
std::vector<std::string> TempFilesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (IsTempFileName(entry.path().filename()))
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `work` in a child process and returns how it ended (waitpid's status).
template <class Work>
int InChild(Work work) {
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A child that writes part of a save of `path` and waits, its save unfinished, until killed.
class HangingSave {
public:
    explicit HangingSave(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            AtomicFile file;
            const bool ok = file.Open(path) && file.Write("half");
            (void)!write(ready[1], ok ? "1" : "0", 1);
            for (;;)
                pause();
        }
        char answer = '0';
        (void)!read(ready[0], &answer, 1);
        close(ready[0]);
        close(ready[1]);
        if (answer != '1')
            Kill();
    }
    ~HangingSave() { Kill(); }
    bool Running() const { return m_pid > 0; }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The parts "<boot>", "<pid>", "<start>" of this process's temporary file names.
struct OwnParts {
    std::string boot, pid, start;
};
OwnParts OwnTag(const TempDir& dir) {
    const std::string name = fs::path(TempFilePattern(dir / "x")).filename();
    std::string rest = name.substr(std::string("x.qbtmp-").size());
    OwnParts parts;
    parts.boot = rest.substr(0, rest.find('-'));
    rest.erase(0, parts.boot.size() + 1);
    parts.pid = rest.substr(0, rest.find('-'));
    rest.erase(0, parts.pid.size() + 1);
    parts.start = rest.substr(0, rest.find('-'));
    return parts;
}

}  // namespace

// A save killed with SIGKILL between writing and renaming leaves its temporary file and the old
// target; the next process that saves into the folder removes it. The temporary file of a save
// still running in another process stays until that process is gone.
TEST(TempFiles, ASaveKilledMidWayLeavesAFileTheNextProcessRemoves) {
    TempDir dir;
    HangingSave running(dir / "project.cfg");
    ASSERT_TRUE(running.Running());
    dir.WriteFile("QuentoBackup.ini", "old");
    ASSERT_TRUE(testsupport::KillWriteBeforeRename(dir / "QuentoBackup.ini", std::string(1 << 20, 'n')));
    EXPECT_EQ(dir.ReadFile("QuentoBackup.ini"), "old");
    const std::vector<std::string> left = TempFilesIn(dir);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].starts_with("QuentoBackup.ini.qbtmp-"));
    EXPECT_TRUE(left[1].starts_with("project.cfg.qbtmp-"));

    // The next start of the program: its first save into the folder.
    const int next = InChild([&] { return WriteFileAtomic(dir / "QuentoBackup.ini", "new").Ok(); });
    EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0);
    EXPECT_EQ(dir.ReadFile("QuentoBackup.ini"), "new");
    std::vector<std::string> after = TempFilesIn(dir);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].starts_with("project.cfg.qbtmp-"));

    running.Kill();
    const Result<size_t> swept = RemoveStaleTempFiles(dir.Path());
    ASSERT_TRUE(swept) << swept.GetError().Text();
    EXPECT_EQ(*swept, 1u);
    EXPECT_TRUE(TempFilesIn(dir).empty());
}

// Only a regular file or an empty folder (a folder made under a temporary name, never named) of
// our form whose writer cannot be alive goes; anything else that looks alike stays.
TEST(TempFiles, TheSweepRemovesOnlyFilesNoLiveProcessCanOwn) {
    TempDir dir;
    const OwnParts own = OwnTag(dir);
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead);
    const std::string otherBoot = own.boot == "11111111" ? "22222222" : "11111111";
    // the tag of a writer that could not read /proc: no boot, no start
    const std::string unknownBoot = "00000000";
    // a file root gave its owner before its name: the name's tag says whose it is
    const bool givenAway = MayGiveFilesAway();
    enum class Make { File, OldFile, Link, Folder, FullFolder, FolderLink, GivenFile };
    struct Case {
        std::string name;
        Make make;
        bool removed;
    } cases[] = {
        {"a.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::File, true},            // writer ended
        {"b.qbtmp-" + own.boot + "-" + own.pid + "-1-Ab12Cd", Make::File, true},               // id given to us since
        {"c.qbtmp-" + otherBoot + "-" + deadPid + "-123-Ab12Cd", Make::OldFile, true},        // before this boot
        {"d.qbtmp-" + own.boot + "-" + own.pid + "-" + own.start + "-Ab12Cd", Make::File, false},  // this process
        {"e.qbtmp-" + otherBoot + "-" + deadPid + "-123-Ab12Cd", Make::File, false},  // another machine, lately
        {"f.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::Link, false},
        {"g.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::Folder, true},
        {"m.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::FullFolder, false},
        {"n.qbtmp-" + own.boot + "-" + own.pid + "-" + own.start + "-Ab12Cd", Make::Folder, false},
        {"o.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Ce", Make::FolderLink, false},
        {"p.qbtmp-" + unknownBoot + "-" + deadPid + "-0-Ab12Cd", Make::File, true},   // without /proc, ended
        {"q.qbtmp-" + unknownBoot + "-" + own.pid + "-0-Ab12Cd", Make::File, false},   // without /proc, alive
        {"r.qbtmp-" + unknownBoot + "-" + deadPid + "-123-Ab12Cd", Make::File, true},  // no boot told, ended
        {"s.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::GivenFile, givenAway},
        {"t.qbtmp-" + own.boot + "-" + own.pid + "-" + own.start + "-Ab12Cd", Make::GivenFile, false},
        {"h.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12", Make::File, false},
        {"i.qbtmp-" + own.boot + "-" + deadPid + "-12x-Ab12Cd", Make::File, false},
        {"j.qbtmp-" + deadPid + "-Ab12Cd", Make::File, false},
        {".qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::File, false},
        {"k.qbtmp-" + own.boot + "-" + deadPid + "-123-Ab12Cd.bak", Make::File, false},
        {"l.qbzip-" + own.boot + "-" + deadPid + "-123-Ab12Cd", Make::File, false},
    };
    const std::string target = dir.WriteFile("target", "t");
    for (const Case& c : cases) {
        switch (c.make) {
        case Make::File:
        case Make::OldFile:
            dir.WriteFile(c.name, "x");
            if (c.make == Make::OldFile)
                fs::last_write_time(dir / c.name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
            break;
        case Make::GivenFile:
            dir.WriteFile(c.name, "x");
            if (givenAway) {
                ASSERT_EQ(lchown((dir / c.name).c_str(), testsupport::kNobody, testsupport::kNobody), 0);
            }
            break;
        case Make::Link:
            fs::create_symlink(target, dir / c.name);
            break;
        case Make::Folder:
            fs::create_directory(dir / c.name);
            break;
        case Make::FullFolder:
            fs::create_directory(dir / c.name);
            dir.WriteFile(c.name + "/kept", "k");
            break;
        case Make::FolderLink:
            fs::create_directory(dir / "empty");
            fs::create_directory_symlink(dir / "empty", dir / c.name);
            break;
        }
    }
    const Result<size_t> swept = RemoveStaleTempFiles(dir.Path());
    ASSERT_TRUE(swept) << swept.GetError().Text();
    size_t expected = 0;
    for (const Case& c : cases) {
        expected += c.removed;
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / c.name)), c.removed) << c.name;
    }
    EXPECT_EQ(*swept, expected);
    EXPECT_EQ(dir.ReadFile("target"), "t");
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
}

TEST(TempFiles, NamesStayWithinTheLimitAndAFolderThatIsNotThereHoldsNone) {
    TempDir dir;
    const std::string longName(NAME_MAX, 'n');
    for (const std::string& name : {std::string("a"), longName}) {
        std::string pattern = TempFilePattern(dir / name);
        const std::string file = fs::path(pattern).filename();
        EXPECT_LE(file.size(), size_t{NAME_MAX});
        EXPECT_TRUE(file.ends_with("-XXXXXX"));
        EXPECT_TRUE(IsTempFileName(file.substr(0, file.size() - 6) + "Ab12Cd")) << file;
    }
    const Status saved = WriteFileAtomic(dir / longName, "long");
    ASSERT_TRUE(saved) << saved.GetError().Text();
    EXPECT_EQ(dir.ReadFile(longName), "long");

    const Result<size_t> none = RemoveStaleTempFiles(dir / "missing");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0u);
}

// As root a file gets its owner before its name, so a save killed before its rename leaves a
// temporary file that is already its owner's: the next process removes it all the same, whether it
// can read /proc or not (the name's tag says whose it is and that its writer ended).
TEST(TempFiles, ASaveGivenAwayAndKilledLeavesAFileTheNextProcessRemovesWithOrWithoutProc) {
    if (!MayGiveFilesAway())
        GTEST_SKIP() << "only a process that may give files away (root) makes such files";
    for (const bool withProc : {true, false}) {
        SCOPED_TRACE(withProc ? "with /proc" : "without /proc");
        TempDir dir;
        ASSERT_TRUE(testsupport::KillSaveBeforeRename([&] {
            AtomicFile file;
            if (file.Open(dir / "given.txt", 0640) && file.Write(std::string(1 << 16, 'g'))) {
                file.SetOwner({testsupport::kNobody, testsupport::kNobody, 0640});
                (void)file.Commit();
            }
        }));
        const std::vector<std::string> left = TempFilesIn(dir);
        ASSERT_EQ(left.size(), 1u);
        struct stat st {};
        ASSERT_EQ(lstat((dir / left[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, testsupport::kNobody) << "given its owner before its name";

        const int swept = InChild([&] {
            // a process that cannot read /proc: a mount namespace of its own with an empty one
            if (!withProc && (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                              mount("none", "/proc", "tmpfs", 0, nullptr) != 0))
                return false;
            const Result<size_t> removed = RemoveStaleTempFiles(dir.Path());
            return removed && *removed == 1;
        });
        EXPECT_TRUE(WIFEXITED(swept) && WEXITSTATUS(swept) == 0) << swept;
        EXPECT_TRUE(TempFilesIn(dir).empty());
    }
}

// The sweep before a save or a new folder acts in the folder the writer holds open, whatever its
// path names by then. Another user who can write above it (here the folder holding it is hers) moves
// the folder away and puts her link in its place: root's sweep finds nothing of hers to remove
// through that link (the dead temporaries she made in her folder stay), and the folder held, now
// under another name, is swept.
TEST(TempFiles, TheSweepBeforeAWriteActsInTheFolderHeldNotWhereItsPathLeadsNow) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's folder and files need root";
    const struct Route {
        const char* name;
        void (*write)(const UniqueFd& folder, const std::string& path);
    } routes[] = {
        {"Save", [](const UniqueFd& folder, const std::string& path) {
             AtomicFile file;
             EXPECT_TRUE(file.OpenIn(UniqueFd(dup(folder.Get())), path + "/saved.txt")) << file.GetError().Text();
         }},
        {"NewFolder", [](const UniqueFd& folder, const std::string& path) {
             (void)MakeGivenFolderAt(folder.Get(), "made", path + "/made", FolderMaker{});
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        TempDir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        const pid_t dead = fork();
        if (dead == 0)
            _exit(0);
        waitpid(dead, nullptr, 0);
        const OwnParts own = OwnTag(dir);
        const std::string stale = "x.qbtmp-" + own.boot + "-" + std::to_string(dead) + "-123-Ab12Cd";
        const std::string shared = dir / "shared";
        ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(chown(shared.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        const std::string mine = shared + "/mine";
        ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
        dir.WriteFile("shared/mine/" + stale, "left by a killed save");
        const UniqueFd held(open(mine.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(held);

        ASSERT_EQ(testsupport::RunAsUser(testsupport::kNobody, [&] {
                      const std::string hers = shared + "/hers";
                      if (mkdir(hers.c_str(), 0755) != 0)
                          return 1;
                      const UniqueFd file(open((hers + "/" + stale).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
                      if (!file || rename(mine.c_str(), (shared + "/moved").c_str()) != 0)
                          return 2;
                      return symlink("hers", mine.c_str()) == 0 ? 0 : 3;
                  }),
                  0);
        route.write(held, mine);
        EXPECT_TRUE(fs::exists(shared + "/hers/" + stale)) << "nothing done in her folder";
        EXPECT_FALSE(fs::exists(shared + "/moved/" + stale)) << "the folder held is swept";
    }
}
