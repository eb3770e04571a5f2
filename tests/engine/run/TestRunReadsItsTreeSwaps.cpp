// A run whose tree's folders another thread keeps swapping for links to a folder outside the tree
// (with files of the same names) while it writes a few thousand files: nothing from outside reaches
// the archive, and every file not stored is named in a warning, as the super user and as an
// ordinary user (a child process that gives up root).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/OtherUser.h"

namespace {

constexpr int kSwappedFolders = 30;
constexpr int kFilesEach = 100;

std::string SwapFolderName(int index) { return std::string("d") + std::to_string(index); }
std::string SwapFileName(int index) { return std::string("f") + std::to_string(index) + ".txt"; }
std::string OwnBytes(const std::string& relative) { return "mine " + relative; }

// What went wrong in one run, as counts (all 0 when it went right).
struct SwapFaults {
    int runFailed = 0;          // the run did not end with success, or logged an error
    int outsideBytes = 0;       // archived files whose bytes are not the tree's own
    int unnamed = 0;            // files neither archived nor named in a warning
    int firstSwapNotNamed = 0;  // files of the folder swapped before the write that were not named
    std::string logged;         // the log's lines on the first files that went wrong, and the run's end
    int Total() const { return runFailed + outsideBytes + unnamed + firstSwapNotNamed; }
};

// The tree holds kSwappedFolders folders of kFilesEach files; beside each folder stands a link to
// the outside folder, which holds files of the same names. Once the collect has chosen the files,
// the first folder trades places with its link (renameat2 RENAME_EXCHANGE: the name is never
// missing), and a thread goes on trading every folder with its link, back and forth, until the
// run ends.
SwapFaults SwapFoldersDuringTheWrite() {
    testsupport::TreeChangeHome home;
    const std::string tree = home.Tree();
    const std::string outside = home.dir / "outside";
    for (int i = 0; i < kFilesEach; ++i)
        home.dir.WriteFile("outside/" + SwapFileName(i), "OUTSIDE " + SwapFileName(i));
    for (int d = 0; d < kSwappedFolders; ++d) {
        for (int i = 0; i < kFilesEach; ++i)
            home.dir.WriteFile("tree/" + SwapFolderName(d) + "/" + SwapFileName(i), OwnBytes(SwapFolderName(d) + "/" + SwapFileName(i)));
        (void)symlink(outside.c_str(), (tree + "/" + SwapFolderName(d) + ".link").c_str());
    }
    const auto trade = [&](int d) {
        const std::string folder = tree + "/" + SwapFolderName(d);
        return renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (folder + ".link").c_str(), RENAME_EXCHANGE) == 0;
    };

    std::atomic<bool> done{false};
    std::thread swapper;
    bool firstTraded = false;
    home.starter.afterCollect = [&] {
        firstTraded = trade(0);
        swapper = std::thread([&] {
            while (!done.load()) {
                for (int d = 1; d < kSwappedFolders && !done.load(); ++d)
                    trade(d);
                std::this_thread::yield();
            }
        });
    };
    const testsupport::TreeRunEnd end = home.Run();
    done = true;
    if (swapper.joinable())
        swapper.join();

    SwapFaults faults;
    if (!firstTraded || end.result != CZkBackupThread::kResultOk || end.errors != 0) {
        faults.runFailed = 1;
        faults.logged += "result " + std::to_string(end.result) + ", " + std::to_string(end.errors) + " errors\n";
    }
    const std::map<std::string, std::string> archived = home.Archived();
    for (const auto& [relative, content] : archived) {
        if (content != OwnBytes(relative))
            ++faults.outsideBytes;
    }
    const std::string log = home.Log();
    for (int d = 0; d < kSwappedFolders; ++d) {
        for (int i = 0; i < kFilesEach; ++i) {
            const std::string relative = SwapFolderName(d) + "/" + SwapFileName(i);
            const bool named = log.find("No se guarda [" + tree + "/" + relative + "]: cambió desde que se seleccionó") !=
                               std::string::npos;
            if (d == 0 && !named)
                ++faults.firstSwapNotNamed;
            if (!named && !archived.count(relative) && ++faults.unnamed <= 3) {
                for (size_t at = log.find(relative); at != std::string::npos; at = log.find(relative, at + 1)) {
                    const size_t begin = log.rfind('\n', at) + 1;
                    faults.logged += log.substr(begin, log.find('\n', at) - begin) + "\n";
                }
            }
        }
    }
    return faults;
}

TEST(RunReadsItsTreeSwaps, FoldersSwappedForLinksDuringTheWriteLeadNowhere) {
    const SwapFaults faults = SwapFoldersDuringTheWrite();
    EXPECT_EQ(faults.runFailed, 0);
    EXPECT_EQ(faults.outsideBytes, 0);
    EXPECT_EQ(faults.unnamed, 0);
    EXPECT_EQ(faults.firstSwapNotNamed, 0);
    EXPECT_EQ(faults.logged, "");
}

TEST(RunReadsItsTreeSwaps, AnOrdinaryUsersRunMeetsTheSameRefusals) {
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root; this run is an ordinary user's already";
    testsupport::TempDir dir;
    const std::string theirs = dir / "theirs";
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    // Forked before this process starts any thread of its own. The child's temporary folders and
    // named locks are its own.
    const int faults = testsupport::RunAsUser(testsupport::kNobody, [&] {
        const std::string runtime = theirs + "/runtime";
        if (mkdir(runtime.c_str(), 0700) != 0)
            return -1;
        setenv("TMPDIR", theirs.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        return SwapFoldersDuringTheWrite().Total();
    });
    EXPECT_EQ(faults, 0) << "faults of the ordinary user's run (100: no user change, 101: no runtime folder)";
}

}  // namespace
