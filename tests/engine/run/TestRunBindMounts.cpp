// Roots that reach one folder through a bind mount: the run refuses them before it stores anything,
// and a mount made while it runs is not walked into, so that no file is stored twice.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/zip/ArchiveObject.h"
#include "tests/engine/run/ProbeRun.h"
#include "tests/support/BindMount.h"

namespace fs = std::filesystem;
using testsupport::ProbeOutcome;
using testsupport::ProbeRunHome;

namespace {

class RunBindMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Dir().WriteFile("data/top.txt", "top");
        home.Dir().WriteFile("data/docs/deep/doc.txt", "doc");
        home.Dir().WriteFile("other/other.txt", "other");
        home.Dir().WriteFile("outer/loose.txt", "loose");
        home.Dir().WriteFile("outer/inner/inner.txt", "inner");
        for (const char* folder : {"data/mnt", "bindDocs/deep"})
            fs::create_directories(home.Dir() / folder);
        home.starter.realWriting = true;
    }

    // `source` bound at `mountPoint`, both below the home, for the rest of the test.
    void Bind(const std::string& source, const std::string& mountPoint) {
        m_mounts.push_back(std::make_unique<testsupport::BindMount>(home.Dir() / source, home.Dir() / mountPoint));
        ASSERT_EQ(m_mounts.back()->Skip(), "");
    }

    // How many times each file's name is in the project's archives (the extra entries left out).
    std::map<std::string, int> Stored(const std::string& project) const {
        std::map<std::string, int> stored;
        const std::string folder = home.Dir() / ("Backup/" + project);
        if (!fs::is_directory(folder))
            return stored;
        for (const auto& item : fs::directory_iterator(folder)) {
            platform::ArchiveObject archive;
            if (item.path().extension() != ".zip" || !archive.ArchiveOpen(item.path().string()))
                continue;
            for (uint64_t i = 0; i < archive.ArchiveGetEntryCount(); ++i) {
                platform::ArchiveEntryInfo info;
                if (archive.ArchiveGetEntryInfo(info, i) && !info.IsDirectory())
                    ++stored[fs::path(info.GetName()).filename().string()];
            }
        }
        stored.erase("project.cfg");
        stored.erase("LastFilesList.lst");
        return stored;
    }

    ProbeRunHome home;

private:
    // Declared after the home: taken down before its folder is removed.
    std::vector<std::unique_ptr<testsupport::BindMount>> m_mounts;
};

// The nestings a bind mount makes, and two that are none. Each project's roots as the editor would
// have refused them, written by other means; the run refuses a nesting with the rule's words and
// stores nothing, and stores each file once where there is none.
TEST_F(RunBindMountTest, NestingsThroughAMountAreRefusedAndTheRestStoredOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    Bind("data/docs", "bindDocs");
    Bind("other", "data/mnt");
    struct Case {
        const char* name;
        std::function<void(CBkProject&)> roots;
        std::map<std::string, int> stored;  // empty: refused
    };
    const auto dir = [this](const char* relative) { return home.Dir() / relative; };
    const Case cases[] = {
        {"SubFolderBoundBeside",
         [&](CBkProject& p) {
             ProbeRunHome::AddRoot(p, dir("data"), true);
             ProbeRunHome::AddRoot(p, dir("bindDocs"), true);
         },
         {}},
        {"RootMountedInside",
         [&](CBkProject& p) {
             ProbeRunHome::AddRoot(p, dir("other"), true);
             ProbeRunHome::AddRoot(p, dir("data"), true);
         },
         {}},
        {"BindOfAnEntry",
         [&](CBkProject& p) {
             CBkRootItem* data = ProbeRunHome::AddRoot(p, dir("data"), false);
             ProbeRunHome::ListFolder(*data, "docs/", projects::IncludeMethod::All, true);
             ProbeRunHome::AddRoot(p, dir("bindDocs/deep"), true);
         },
         {}},
        {"RootWithoutSubFolders",
         [&](CBkProject& p) {
             ProbeRunHome::AddRoot(p, dir("data"), false);
             ProbeRunHome::AddRoot(p, dir("bindDocs"), true);
         },
         {{"top.txt", 1}, {"doc.txt", 1}}},
        {"TwoFoldersApart",
         [&](CBkProject& p) {
             ProbeRunHome::AddRoot(p, dir("bindDocs"), true);
             ProbeRunHome::AddRoot(p, dir("other"), true);
         },
         {{"doc.txt", 1}, {"other.txt", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = home.AddProject(c.name, c.roots);
        const ProbeOutcome outcome = home.Run(*control);
        if (c.stored.empty()) {
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
            EXPECT_TRUE(outcome.worstMessage.starts_with("Bad configuration - La ")) << outcome.worstMessage;
            EXPECT_NE(outcome.worstMessage.find("dos veces"), std::string::npos) << outcome.worstMessage;
            EXPECT_FALSE(outcome.archiveOpened);
        } else {
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk) << outcome.worstMessage;
        }
        EXPECT_EQ(Stored(c.name), c.stored);
    }
}

// A mount made once the run has checked its roots: a root's folder mounted inside another root is
// stored by its own root alone, a root that became a mount of a folder inside another root is left
// out, one that became a folder below such a mount reads it alone; a mount of a folder that holds
// another root is read but for that root's folder, also where it covers the root itself; each said
// in the log.
TEST_F(RunBindMountTest, AMountMadeWhileItRunsIsNotWalkedInto) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    struct Case {
        const char* name;
        const char* source;
        const char* mountPoint;
        const char* secondRoot;
        std::string logged;
        std::map<std::string, int> stored;
    };
    const Case cases[] = {
        {"MountedInside", "other", "data/mnt", "other",
         "No se guarda [" + home.Dir() / "data/mnt/]: ahí está montada una carpeta que la copia ya lee en su propio",
         {{"top.txt", 1}, {"doc.txt", 1}, {"other.txt", 1}}},
        {"BoundBeside", "data/docs", "bindDocs", "bindDocs",
         "Carpeta raíz [" + home.Dir() / "bindDocs/] no se guarda: es una carpeta montada que está dentro de",
         {{"top.txt", 1}, {"doc.txt", 1}}},
        {"BelowAMountBeside", "data/docs", "bindDocs", "bindDocs/deep",
         "No se guarda [" + home.Dir() / "data/docs/deep/]: ahí está montada una carpeta que la copia ya lee",
         {{"top.txt", 1}, {"doc.txt", 1}}},
        {"HoldingAnotherRoot", "outer", "data/mnt", "outer/inner",
         "No se guarda [" + home.Dir() / "data/mnt/inner/]: ahí está montada una carpeta que la copia ya lee",
         {{"top.txt", 1}, {"doc.txt", 1}, {"loose.txt", 1}, {"inner.txt", 1}}},
        {"CoveringTheRootWithAHolder", "outer", "data", "outer/inner",
         "No se guarda [" + home.Dir() / "data/inner/]: ahí está montada una carpeta que la copia ya lee",
         {{"loose.txt", 1}, {"inner.txt", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = home.AddProject(c.name, [&](CBkProject& p) {
            ProbeRunHome::AddRoot(p, home.Dir() / "data", true);
            ProbeRunHome::AddRoot(p, home.Dir() / c.secondRoot, true);
        });
        std::unique_ptr<testsupport::BindMount> mounted;
        home.starter.afterShadowCopies = [&](testsupport::ProbeRun&) {
            mounted = std::make_unique<testsupport::BindMount>(home.Dir() / c.source, home.Dir() / c.mountPoint);
        };
        const ProbeOutcome outcome = home.Run(*control);
        home.starter.afterShadowCopies = nullptr;
        ASSERT_TRUE(mounted);
        ASSERT_EQ(mounted->Skip(), "");
        EXPECT_NE(outcome.result, CZkBackupThread::kResultFailed) << outcome.worstMessage;
        EXPECT_TRUE(home.Logged(c.logged)) << home.Log();
        EXPECT_EQ(Stored(c.name), c.stored);
    }
}

// One root that meets a mount of a folder it reads at its own place, or of a folder that holds it,
// reads that folder once, at its own place; a mount of a folder from outside the root is read.
TEST_F(RunBindMountTest, AMountInsideARootOfItsOwnFolderIsReadOnce) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    struct Case {
        const char* name;
        const char* source;  // bound at data/mnt, with data the project's one root
        bool leftOut;
        std::map<std::string, int> stored;
    };
    const Case cases[] = {
        {"ItsOwnSubFolder", "data/docs", true, {{"top.txt", 1}, {"doc.txt", 1}}},
        {"TheRootItself", "data", true, {{"top.txt", 1}, {"doc.txt", 1}}},
        {"AFolderHoldingTheRoot", "", true, {{"top.txt", 1}, {"doc.txt", 1}}},
        {"AFolderFromOutside", "other", false, {{"top.txt", 1}, {"doc.txt", 1}, {"other.txt", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::BindMount bound(home.Dir() / c.source, home.Dir() / "data/mnt");
        ASSERT_EQ(bound.Skip(), "");
        auto control = home.AddProject(c.name, [&](CBkProject& p) { ProbeRunHome::AddRoot(p, home.Dir() / "data", true); });
        const ProbeOutcome outcome = home.Run(*control);
        EXPECT_NE(outcome.result, CZkBackupThread::kResultFailed) << outcome.worstMessage;
        EXPECT_EQ(outcome.warnings, c.leftOut ? 1 : 0) << home.Log();
        EXPECT_EQ(home.Logged(std::string("#W#PRJ#") + c.name + "#No se guarda [" + home.Dir() /
                              "data/mnt/]: ahí está montada una carpeta que la copia ya lee en su propio lugar"),
                  c.leftOut)
            << home.Log();
        EXPECT_EQ(Stored(c.name), c.stored);
    }
}

// A mount inside a root of a folder the root holds but does not read (a sibling its own settings
// leave out) is where the root reads that folder: stored there, without a warning. Where the root
// reads the folder at its own place too, the mount is left out.
TEST_F(RunBindMountTest, AMountOfAFolderTheRootDoesNotReadIsRead) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: a bind mount needs root";
    Bind("data/docs", "data/mnt");
    struct Case {
        const char* name;
        std::vector<const char*> entries;  // read with their sub-folders, below data (read without)
        int warnings;
    };
    const Case cases[] = {
        {"TheMountAlone", {"mnt/"}, 0},
        {"TheFolderToo", {"docs/", "mnt/"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = home.AddProject(c.name, [&](CBkProject& p) {
            CBkRootItem* data = ProbeRunHome::AddRoot(p, home.Dir() / "data", false);
            for (const char* entry : c.entries)
                ProbeRunHome::ListFolder(*data, entry, projects::IncludeMethod::All, true);
        });
        const ProbeOutcome outcome = home.Run(*control);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultOk) << outcome.worstMessage;
        EXPECT_EQ(outcome.warnings, c.warnings) << home.Log();
        EXPECT_EQ(Stored(c.name), (std::map<std::string, int>{{"top.txt", 1}, {"doc.txt", 1}}));
    }
}

}  // namespace
