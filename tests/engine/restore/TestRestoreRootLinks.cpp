// Links on a root folder's own path, planted before a restore or swapped in while it runs: to the
// original place a link is followed only as the link rule allows (the run's own link, or one
// whose owner owns what it leads to); below the destination the person chose, no link at all. A
// root behind a link not followed is not restored, each of its files named; nothing lands where
// the link leads. The other user's links are planted by the super user, who gives them away.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "tests/engine/restore/CraftedArchives.h"
#include "tests/support/OtherUser.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Mentions;
using testsupport::ReadAll;
using testsupport::RestoreHome;

constexpr const char* kStampOfLinks = testsupport::kArchiveStamp;

// A link at `at` to `to`, given to the other user when `hers`.
void PlantLink(const std::string& to, const std::string& at, bool hers) {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(to, at);
    if (hers) {
        ASSERT_EQ(lchown(at.c_str(), testsupport::kNobody, testsupport::kNobody), 0) << at;
    }
}

// A folder of the other user's own.
void MakeHers(const std::string& folder) {
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), testsupport::kNobody, testsupport::kNobody), 0) << folder;
}

std::string CraftTwoRoots(const RestoreHome& m, const std::string& first, const std::string& second) {
    const std::string archive = m.home.dir / (std::string("Crafted") + kStampOfLinks);
    testsupport::CraftArchive(m, archive,
                              {{first, {{"", "a.txt", "first a"}, {"sub/", "b.txt", "first b"}}},
                               {second, {{"", "c.txt", "second c"}, {"sub/", "d.txt", "second d"}}}});
    return archive;
}

// To the original place: the user replaced her backed-up folder by a link of hers. To a folder
// only the run may write, the link is not followed; to her own folder, or a link of the run's
// own, it is.
TEST(RestoreRootLinks, ToTheOriginalPlaceALinkIsFollowedOnlyAsTheLinkRuleAllows) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super user to give links to another user";
    struct Case {
        const char* name;
        bool hersLink;
        bool hersTarget;
        bool followed;
    };
    for (const Case c : {Case{"her link to a folder only the run may write", true, false, false},
                         Case{"her link to her own folder", true, true, true},
                         Case{"the run's own link", false, false, true}}) {
        SCOPED_TRACE(c.name);
        RestoreHome m;
        const std::string led = m.home.dir / "led-to";
        if (c.hersTarget)
            MakeHers(led);
        else
            fs::create_directories(led);
        const std::string first = m.home.dir / "hers/docs/";
        const std::string second = m.home.dir / "other/";
        const std::string archive = CraftTwoRoots(m, first, second);
        PlantLink(led, m.home.dir / "hers/docs", c.hersLink);
        const RestoreHome::Outcome outcome = m.Restore(archive);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_EQ(ReadAll(second + "sub/d.txt"), "second d");
        if (c.followed) {
            EXPECT_EQ(ReadAll(led + "/sub/b.txt"), "first b");
            EXPECT_EQ(outcome.counts.restored, 4);
            continue;
        }
        EXPECT_TRUE(fs::is_empty(led)) << "written where the link leads";
        EXPECT_TRUE(outcome.errors);
        EXPECT_EQ(outcome.counts.restored, 2);
        EXPECT_EQ(outcome.counts.failed, 2);
        EXPECT_TRUE(Mentions(outcome.failed, first + "sub/b.txt: abrir " + m.home.dir / "hers/docs: " +
                                                 "un enlace de otro usuario a un archivo que no es suyo: no se sigue"))
            << ::testing::PrintToString(outcome.failed);
        EXPECT_TRUE(Mentions(outcome.failed, first + "a.txt")) << ::testing::PrintToString(outcome.failed);
    }
}

// Several roots restored below one folder: a link where a root's path begins below it (planted
// before, or swapped in by another user once the first root is extracted) is not followed, even
// one of the other user's to her own folder.
TEST(RestoreRootLinks, BelowTheChosenFolderNoLinkIsFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super user to give links to another user";
    for (const bool midway : {false, true}) {
        SCOPED_TRACE(midway ? "swapped in while the restore runs" : "planted before");
        RestoreHome m;
        const std::string led = m.home.dir / "led-to";
        MakeHers(led);
        const std::string first = m.home.dir / "src/one/";
        const std::string second = m.home.dir / "src/two/";
        const std::string archive = CraftTwoRoots(m, first, second);
        const std::string chosen = m.home.dir / "dest";
        fs::create_directories(chosen);
        // where the roots' paths begin below the chosen folder: its first part
        const std::string top = m.home.dir.Path().substr(1, m.home.dir.Path().find('/', 1) - 1);
        const std::string begins = chosen + "/" + top;
        const std::string srcBelow = chosen + m.home.dir / "src";
        testsupport::RecordingView view;
        if (midway) {
            view.onStatus = [&](const std::string& status) {
                if (status.find("Extraer carpeta root[" + chosen + second) == std::string::npos)
                    return;
                fs::rename(srcBelow, srcBelow + ".old");
                PlantLink(led, srcBelow, true);
            };
        } else {
            PlantLink(led, begins, true);
        }
        const RestoreHome::Outcome outcome =
            m.Restore(archive, "", [&](engine::RestoreRequest& request) { request.destination = chosen; }, &view);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultOk) << outcome.failure;
        EXPECT_TRUE(fs::is_empty(led)) << "written where the link leads";
        EXPECT_TRUE(outcome.errors);
        // the first root's files, written before the swap, are named (their batch goes at the end)
        // in the folder moved away: not at their names, so not restored
        EXPECT_EQ(outcome.counts.restored, 0);
        EXPECT_EQ(outcome.counts.failed, 4);
        const std::string failedAt = midway ? srcBelow : begins;
        EXPECT_TRUE(Mentions(outcome.failed, chosen + second + "sub/d.txt: abrir " + failedAt + ": " +
                                                 "hay un enlace donde debe haber una carpeta; no se sigue"))
            << ::testing::PrintToString(outcome.failed);
        if (midway) {
            EXPECT_TRUE(Mentions(outcome.failed, chosen + first + "sub/b.txt: renombrar " + chosen + first +
                                                     "sub/b.txt: su nombre no quedó con el archivo escrito "
                                                     "(otro lo movió o lo sustituyó)"))
                << ::testing::PrintToString(outcome.failed);
            EXPECT_EQ(ReadAll(srcBelow + ".old/one/sub/b.txt"), "first b");
        }
    }
}

}  // namespace
