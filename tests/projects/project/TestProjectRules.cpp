// The project's own check of its rules, which the editor's OK, the wizard's Finish and every run
// call: what no single page sees is refused here with a Spanish message naming it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/ProjectRules.h"
#include "projects/project/RootNesting.h"
#include "tests/projects/project/CBkProjectTest.h"

namespace {

class ProjectRulesTest : public CBkProjectTest {
protected:
    // A project that meets every rule: one root, the backup folder as target, no mail.
    std::unique_ptr<CBkProject> Sound() {
        auto project = std::make_unique<CBkProject>(m_dir / "Projects/Ana/");
        project->Target.iTargetType = projects::TargetType::BackupFolder;
        project->Actions.bOnErrorEMail = false;
        project->Actions.bOnWarningEMail = false;
        project->Actions.bOnCompleteEMail = false;
        AddRoot(*project, "/data/docs/", false);
        return project;
    }
    static CBkRootItem* AddRoot(CBkProject& project, const std::string& path, bool subFolders) {
        auto root = std::make_unique<CBkRootItem>(&project);
        EXPECT_TRUE(root->SetRootPath(path));
        root->GetDefaultFolder().bRecursive = subFolders;
        return project.AddRoot(std::move(root));
    }
    static void SetAccount(CBkProject& project, const std::string& server, const std::string& sender,
                           const std::string& admin) {
        CZkBkNotifyAccount& account = project.GetConfig().NotifyAccount;
        account.sSmtpServer = server;
        account.sEMailAddr = sender;
        account.sAdminEMail = admin;
    }
    static std::string Refusal(const CBkProject& project) {
        const platform::Status checked = projects::CheckProjectRules(project);
        return checked ? std::string() : checked.GetError().Text();
    }
};

// Root "data/docs/" without its sub-folders, then "data/docs/sub" (rightly taken), then the first
// takes its sub-folders after all: "sub" would be stored twice, and the run refuses it too.
TEST_F(ProjectRulesTest, ARootThatTakesItsSubFoldersLaterMustHoldNoOtherRoot) {
    std::unique_ptr<CBkProject> project = Sound();
    AddRoot(*project, "/data/docs/sub/", true);
    EXPECT_EQ(Refusal(*project), "");
    project->GetRoot(0)->GetDefaultFolder().bRecursive = true;
    const std::string refusal = Refusal(*project);
    EXPECT_NE(refusal.find("/data/docs/sub/"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("dos veces"), std::string::npos) << refusal;
    EXPECT_FALSE(projects::CheckProjectRunRules(*project));
}

// Roots nest whichever way the nesting is made: the outer root's own box, a folder entry below it
// that is used with its sub-folders (the run walks it whatever the root's box says), an entry on
// the inner root's own folder, or the inner root's entry inside the outer root's reach; and in
// either order of the roots (a root added later). Entries that do not reach the other root, or
// that leave their folder out, keep the roots apart.
TEST_F(ProjectRulesTest, RootsNeverNestThroughTheirBoxOrTheirFolderEntries) {
    struct Entry {
        const char* relative;
        bool subFolders;
        projects::IncludeMethod method = projects::IncludeMethod::Matching;
    };
    struct Case {
        const char* name;
        bool outerSubFolders;
        std::vector<Entry> outerEntries;
        bool innerSubFolders;
        std::vector<Entry> innerEntries;
        const char* said;  // empty: taken
    };
    const Case cases[] = {
        {"the outer root's box", true, {}, true, {}, "está dentro de la carpeta raíz \"/data/\""},
        {"a sub-folder entry with its sub-folders", false, {{"docs/", true}}, true, {},
         "la subcarpeta \"/data/docs/\" de la carpeta raíz \"/data/\", que incluye sus subcarpetas"},
        {"an entry in the older form", false, {{"/docs/", true}}, true, {}, "\"/data/docs/\""},
        {"a deeper entry on the inner root's folder", false, {{"docs/sub/", false}}, false, {}, "es también"},
        {"the inner root's entry on an outer entry", false, {{"docs/sub/x/", false}}, false, {{"x/", false}},
         "es también"},
        {"an entry without its sub-folders", false, {{"docs/", false}}, true, {}, ""},
        {"an entry that leaves its folder out", false, {{"docs/", true, projects::IncludeMethod::FolderExcluded}}, true, {},
         ""},
        {"an entry beside the inner root", false, {{"other/", true}}, true, {}, ""},
    };
    const auto addEntries = [](CBkRootItem& root, const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            auto entry = std::make_unique<CBkFolderItem>(&root);
            entry->RelativePath = e.relative;
            entry->bRecursive = e.subFolders;
            entry->iIncludeMethod = e.method;
            root.AddFolder(std::move(entry));
        }
    };
    for (const Case& c : cases) {
        for (const bool innerFirst : {false, true}) {
            auto project = std::make_unique<CBkProject>(m_dir / "Projects/Ana/");
            project->Target.iTargetType = projects::TargetType::BackupFolder;
            project->Actions.bOnErrorEMail = project->Actions.bOnWarningEMail = project->Actions.bOnCompleteEMail = false;
            const auto addOuter = [&] { addEntries(*AddRoot(*project, "/data/", c.outerSubFolders), c.outerEntries); };
            const auto addInner = [&] { addEntries(*AddRoot(*project, "/data/docs/sub/", c.innerSubFolders), c.innerEntries); };
            if (innerFirst) {
                addInner();
                addOuter();
            } else {
                addOuter();
                addInner();
            }
            const std::string refusal = Refusal(*project);
            SCOPED_TRACE(std::string(c.name) + (innerFirst ? ", inner root first" : ", outer root first"));
            if (*c.said == 0) {
                EXPECT_EQ(refusal, "");
                EXPECT_TRUE(projects::CheckProjectRunRules(*project));
                continue;
            }
            EXPECT_NE(refusal.find("dos veces"), std::string::npos) << refusal;
            EXPECT_FALSE(projects::CheckProjectRunRules(*project));
            // The check of a root about to be added says the same as the project's own.
            const CBkRootItem* last = project->GetRoot(1);
            const platform::Status adding =
                projects::CheckRootFolder(last->GetReadFolders(), project->GetRootFolders(last));
            ASSERT_FALSE(adding);
            if (!innerFirst) {
                EXPECT_NE(adding.GetError().Text().find(c.said), std::string::npos) << adding.GetError().Text();
            }
        }
    }
}

// A mail is taken only when the account can send it: a server, a sender and someone to send to.
TEST_F(ProjectRulesTest, AMailNeedsServerSenderAndRecipient) {
    struct Case {
        const char* server;
        const char* sender;
        const char* admin;
        const char* projectAddress;
        const char* said;  // empty: taken
    };
    const Case cases[] = {
        {"", "", "", "", "servidor SMTP"},
        {"smtp.example.com", "", "admin@example.com", "", "remitente"},
        {"smtp.example.com", "copias@example.com", "", "", "destinatario"},
        {"smtp.example.com", "copias@example.com", "", "ana@example.com", ""},
        {"smtp.example.com", "copias@example.com", "admin@example.com", "", ""},
        {"smtp.example.com", "copias", "admin@example.com", "", "remitente"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBkProject> project = Sound();
        SetAccount(*project, c.server, c.sender, c.admin);
        project->Actions.sNotifyEMail = c.projectAddress;
        EXPECT_EQ(Refusal(*project), "") << "no mail asked for";
        project->Actions.bOnWarningEMail = true;
        const std::string refusal = Refusal(*project);
        if (*c.said == 0)
            EXPECT_EQ(refusal, "") << c.server << "/" << c.sender;
        else
            EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
        // A run is not stopped by its mail: the backup itself can still be made.
        EXPECT_TRUE(projects::CheckProjectRunRules(*project));
    }
}

TEST_F(ProjectRulesTest, RunsAndTargetsThatCannotComeAreRefused) {
    std::unique_ptr<CBkProject> project = Sound();
    CBkScheduleItem weekly;
    weekly.Kind = projects::ScheduleKind::Weekly;
    weekly.Day = 0;
    project->AddScheduleItem(weekly);
    EXPECT_NE(Refusal(*project).find("ningún día"), std::string::npos) << Refusal(*project);
    project->GetSchedule().front().Enabled = false;
    EXPECT_EQ(Refusal(*project), "");

    project->Target.iTargetType = projects::TargetType::OtherFolder;
    project->Target.sFolder = "copias";
    EXPECT_FALSE(projects::CheckProjectRunRules(*project));
    project->Target.sFolder = "/media/copias/";
    EXPECT_EQ(Refusal(*project), "");
}

}  // namespace
