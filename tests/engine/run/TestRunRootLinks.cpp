// A root that its owner replaces by a link of hers, before the run or once the collect has chosen
// its files: the run follows it only as the link rule allows (to her own folder, yes; to a folder
// only the run may read, no). A root not followed stores nothing from where the link leads, and
// the run says so with an error. The other user's link is planted by the super user, who gives it
// away.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "platform/core/FileSystem.h"
#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/OtherUser.h"

namespace fs = std::filesystem;

namespace {

TEST(RunRootLinks, ARootReplacedByItsOwnersLinkIsFollowedOnlyAsTheLinkRuleAllows) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super user to give a link to another user";
    struct Case {
        const char* name;
        bool afterCollect;  // else before the run
        bool toHerOwn;      // the link leads to her own folder, else to one only the run may read
    };
    for (const Case c : {Case{"before the run, to a folder only the run may read", false, false},
                         Case{"after the collect, to a folder only the run may read", true, false},
                         Case{"before the run, to her own folder", false, true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TreeChangeHome home;
        home.dir.WriteFile("tree/mine.txt", "hers");
        home.dir.WriteFile("led-to/mine.txt", "SECRET of the run");
        home.dir.WriteFile("led-to/shadow", "SECRET of the run");
        if (c.toHerOwn) {
            for (const char* path : {"led-to", "led-to/mine.txt", "led-to/shadow"})
                ASSERT_EQ(chown((home.dir / path).c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        }
        const std::string tree = home.Tree();
        const auto replace = [&] {
            ASSERT_EQ(std::rename(tree.c_str(), (tree + ".moved").c_str()), 0);
            fs::create_symlink(home.dir / "led-to", tree);
            ASSERT_EQ(lchown(tree.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        };
        if (c.afterCollect)
            home.starter.afterCollect = replace;
        else
            replace();

        const testsupport::TreeRunEnd end = home.Run();
        // a run that stores nothing makes no backup folder
        const std::map<std::string, std::string> archived =
            fs::is_directory(home.config.BackupFolder) ? home.Archived() : std::map<std::string, std::string>();
        if (c.toHerOwn) {
            EXPECT_EQ(end.errors, 0) << home.Log();
            EXPECT_EQ(archived.size(), 2u) << home.Log();
            continue;
        }
        for (const auto& [relative, content] : archived)
            EXPECT_EQ(content.find("SECRET"), std::string::npos) << relative;
        EXPECT_GT(end.errors, 0) << home.Log();
        if (!c.afterCollect) {
            EXPECT_TRUE(home.Logged("Carpeta raíz [" + tree + "/] no se guarda: abrir " + tree +
                                    ": un enlace de otro usuario a un archivo que no es suyo: no se sigue"))
                << home.Log();
        }
        EXPECT_FALSE(home.Logged("shadow")) << home.Log();
    }
}

}  // namespace
