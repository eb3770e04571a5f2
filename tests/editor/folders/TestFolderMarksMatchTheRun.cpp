// The folder page's checks are what the backup run takes: for a tree of files and a table of
// projects (include method, masks, hidden files, options inherited from the project, listed and
// unlisted sub-folders, folders left out, the program's own folders), every folder of the tree is shown on the page and the
// files it checks are compared with those the real run's collect selects.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/result/RunResult.h"
#include "projects/project/CBkFolderItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/engine/run/ProbeRun.h"
#include "tests/support/EnvGuard.h"

namespace {

using foldertest::TestEditor;
using projects::IncludeMethod;

CBkFileType Type(const char* mask, int32_t flags) {
    CBkFileType type;
    type.mask = mask;
    type.flags = flags;
    return type;
}

CBkFolderItem& List(CBkRootItem& root, const std::string& relative, IncludeMethod method, bool recursive) {
    return testsupport::ProbeRunHome::ListFolder(root, relative, method, recursive);
}

struct Case {
    const char* name;
    std::function<void(CBkProject&, CBkRootItem&)> setUp;
};

const Case kCases[] = {
    {"AllFilesEverywhere", [](CBkProject&, CBkRootItem&) {}},
    {"ListedTypesAndExclusions",
     [](CBkProject&, CBkRootItem& root) {
         CBkFolderItem& top = root.GetDefaultFolder();
         top.iIncludeMethod = IncludeMethod::Matching;
         top.IncludeList.Add(Type("*.doc", 0x26));
         top.IncludeList.Add(Type("*.txt", 0x26));
         top.ExcludeList.Add(Type("b*.txt", 0));
     }},
    {"ListedSubFoldersBelowAFlatRoot",
     [](CBkProject&, CBkRootItem& root) {
         root.GetDefaultFolder().bRecursive = false;
         CBkFolderItem& a = List(root, "A/", IncludeMethod::Matching, false);
         a.IncludeList.Add(Type("*.doc", 0x26));
         List(root, "A/B/C/", IncludeMethod::All, true);
     }},
    {"AFolderLeftOutWithAListedFolderBelow",
     [](CBkProject&, CBkRootItem& root) {
         List(root, "E/", IncludeMethod::FolderExcluded, true);
         List(root, "E/F/", IncludeMethod::All, false);
     }},
    {"UnlistedFoldersFollowTheirListedParent",
     [](CBkProject&, CBkRootItem& root) {
         CBkFolderItem& a = List(root, "A/", IncludeMethod::Matching, true);
         a.IncludeList.Add(Type("*.txt", 0x26));
         a.ExcludeList.Add(Type("c.*", 0));
         List(root, "G/", IncludeMethod::All, false);
     }},
    // The folder keeps the project's options: hidden files come from the project's word, not from
    // the bits the folder's own word happens to hold.
    {"HiddenFilesByTheProjectsOptions",
     [](CBkProject& project, CBkRootItem& root) {
         project.uDetectChanges |= projects::DetectChanges::kHiddenFiles;
         root.GetDefaultFolder().uDetectChanges = projects::DetectChanges::kUseProjectSettings | projects::DetectChanges::kByDate;
     }},
    {"HiddenFilesRefusedByTheFolder",
     [](CBkProject& project, CBkRootItem& root) {
         project.uDetectChanges |= projects::DetectChanges::kHiddenFiles;
         root.GetDefaultFolder().uDetectChanges = projects::DetectChanges::kByDate;
         List(root, "A/", IncludeMethod::All, true).uDetectChanges =
             projects::DetectChanges::kUseProjectSettings | projects::DetectChanges::kHiddenFiles;
     }},
    // The type that matches best decides whether a hidden file may go: "*.h.doc" allows them,
    // "*.doc" (before it in the list) does not.
    {"TheBestMatchingTypeDecidesForHiddenFiles",
     [](CBkProject&, CBkRootItem& root) {
         CBkFolderItem& top = root.GetDefaultFolder();
         top.iIncludeMethod = IncludeMethod::Matching;
         top.IncludeList.Add(Type("*.doc", 0x26));
         top.IncludeList.Add(Type("*.h.doc", 0x26 | projects::DetectChanges::kHiddenFiles));
     }},
};

const char* const kFolders[] = {"", "A/", "A/B/", "A/B/C/", "E/", "E/F/", "G/", "G/H/"};

class FolderMarksTest : public ::testing::TestWithParam<Case> {
protected:
    FolderMarksTest() {
        foldertest::EnsureApplication();
        for (const char* file : {"r.txt", ".hidden.txt", "a.doc", "b1.txt", "Makefile", "A/a.txt", "A/.h.doc",
                                 "A/x.doc", "A/B/b.txt", "A/B/c.doc", "A/B/.hid", "A/B/C/c.txt", "A/B/C/d.doc",
                                 "E/e.txt", "E/F/f.doc", "G/g.doc", "G/.g.txt", "G/H/h.txt"})
            home.Dir().WriteFile("root/" + std::string(file), "data");
    }
    std::string Root() const { return home.Dir() / "root/"; }

    testsupport::ProbeRunHome home;
};

TEST_P(FolderMarksTest, ThePageChecksWhatTheRunTakes) {
    CBkRootItem* root = nullptr;
    auto control = home.AddProject("Docs", [&](CBkProject& project) {
        root = testsupport::ProbeRunHome::AddRoot(project, Root());
        GetParam().setUp(project, *root);
    });
    const testsupport::ProbeOutcome outcome = home.Run(*control, false, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
    const std::set<std::string> taken(outcome.selected.begin(), outcome.selected.end());

    CBkProject& project = *control->GetProject();
    root = project.GetRoot(0);
    TestEditor editor(project);
    CPropBkFolder page(&editor);
    std::set<std::string> marked;
    for (const char* folder : kFolders) {
        foldertest::ShowFolder(page, editor, *root, folder);
        ASSERT_FALSE(page.Scanning());
        EXPECT_GT(page.Files()->rowCount(), 0) << folder;
        const std::set<std::string> shown = foldertest::Marked(page);
        marked.insert(shown.begin(), shown.end());
        ASSERT_TRUE(page.SaveData(true));
    }
    EXPECT_EQ(marked, taken);
    EXPECT_FALSE(taken.empty());
}

INSTANTIATE_TEST_SUITE_P(Projects, FolderMarksTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// The program's own folders lying in a root (its home, reached through a link above it, its backup and
// temporary folders, the project's target, a snapshot) are left out by the run: the page leaves
// their files unchecked, and so it does for a root that is one of them.
class OwnFolderMarksTest : public ::testing::Test {
protected:
    OwnFolderMarksTest() {
        foldertest::EnsureApplication();
        for (const char* file : {"a.txt", "sub/b.txt", "tmp/kept.txt", ".qbhome/Logs/backup.log",
                                 "Backups/BkFiles.lst", "Backups/Docs/old.zip", "Target/old.zip",
                                 "Target/deep/x.txt", "sub/.QuentoShadowCopy-1-2-3-x/s.txt"})
            home.Dir().WriteFile("root/" + std::string(file), "data");
        std::filesystem::create_directory_symlink(Root(), home.Dir() / "rootlink");
        home.Config().BackupFolder = Root() + "Backups/";
        home.Config().sTempFolder = Root() + "tmp/";
    }
    std::string Root() const { return home.Dir() / "root/"; }

    // The files the page checks in each folder, together.
    std::set<std::string> MarkedIn(CBkProject& project, const std::vector<std::string>& folders) {
        TestEditor editor(project);
        CPropBkFolder page(&editor);
        std::set<std::string> marked;
        for (const std::string& folder : folders) {
            foldertest::ShowFolder(page, editor, *project.GetRoot(0), folder);
            EXPECT_GT(page.Files()->rowCount(), 0) << folder;
            const std::set<std::string> shown = foldertest::Marked(page);
            marked.insert(shown.begin(), shown.end());
            page.SaveData(true);
        }
        return marked;
    }

    testsupport::ProbeRunHome home;
    testsupport::EnvGuard programHome{"QUENTOBACKUP_HOME", home.Dir() / "rootlink/.qbhome"};
};

TEST_F(OwnFolderMarksTest, ThePageLeavesOutWhatTheRunLeavesOut) {
    auto control = home.AddProject("Docs", [&](CBkProject& project) {
        testsupport::ProbeRunHome::AddRoot(project, Root());
        project.Target.iTargetType = projects::TargetType::OtherFolder;
        project.Target.sFolder = Root() + "Target/";
    });
    const testsupport::ProbeOutcome outcome = home.Run(*control, false, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
    const std::set<std::string> taken(outcome.selected.begin(), outcome.selected.end());
    EXPECT_EQ(taken, (std::set<std::string>{Root() + "a.txt", Root() + "sub/b.txt", Root() + "tmp/kept.txt"}));

    EXPECT_EQ(MarkedIn(*control->GetProject(), {"", "sub/", "tmp/", ".qbhome/Logs/", "Backups/Docs/", "Target/",
                                                "Target/deep/", "sub/.QuentoShadowCopy-1-2-3-x/"}),
              taken);
}

TEST_F(OwnFolderMarksTest, ARootThatIsTheBackupFolderShowsNothingChecked) {
    auto control = home.AddProject("Own", [&](CBkProject& project) {
        testsupport::ProbeRunHome::AddRoot(project, Root() + "Backups/");
    });
    // the run reads nothing of its only root, and says so with the error result
    const testsupport::ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.result, engine::kRunFailed) << outcome.worstMessage;
    EXPECT_TRUE(outcome.selected.empty());
    EXPECT_TRUE(MarkedIn(*control->GetProject(), {"", "Docs/"}).empty());
}
