// The wizard's folder-type handlers on a home folder of the test's own: the roots each one adds
// (folders, how their files are chosen, options), the summary that lists them, and a handler's
// roots refused when the project has them already.

#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropMailLoc.h"
#include "editor/wizard/CBkWizPropShell.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/QtTestMain.h"

namespace {

// A root as the test expects it: folder below the home, include method, sub-folders, masks, flags.
struct ExpectedRoot {
    // Starts and ends with "/", because CompareRoots appends it to the home path as it stands:
    // home plus "/Desktop/" must equal the root's path to the last character.
    std::string folder;
    projects::IncludeMethod method;
    bool subFolders;
    // Compared by position with the root's include list. An empty vector demands an empty list,
    // which is how the roots that take all files are written.
    std::vector<std::string> masks;
    // Expected value of uDetectChanges in the root's default folder, not of the flags each mask
    // carries.
    uint32_t flags;
};

}  // namespace

// QFETCH and addColumn need the vector registered as a meta type. The macro specialises a global
// Qt template, so it has to stand outside the unnamed namespace, which is closed before it and
// opened again after it.
Q_DECLARE_METATYPE(std::vector<ExpectedRoot>)

namespace {

// The rows below pair this value with roots that take all files, and kProjectOptions with roots
// that list masks. The two differ in the lowest bit only.
constexpr uint32_t kOwnOptions = 0x22;
constexpr uint32_t kProjectOptions = 0x23;
constexpr auto kAll = projects::IncludeMethod::All;
constexpr auto kListed = projects::IncludeMethod::Matching;

}  // namespace

// Each test opens a wizard on a fixture of its own, so roots added by one test or data row are not
// there for the next. Handlers are driven directly through AddFolders and GetSummary, without
// walking the wizard's pages.
class TestWizardHandlers : public QObject {
    Q_OBJECT

    static CBkWizPropMailLoc* Mail(CBkProjectWizard& wizard) {
        // Relies on the mail handler being first in FolderTypes(). Another type in that place
        // gives null, which mailAndShellOnly checks; the other tests use the result unchecked.
        return dynamic_cast<CBkWizPropMailLoc*>(wizard.FolderTypes()[0].get());
    }
    static CBkWizPropShell* Shell(CBkProjectWizard& wizard) {
        return dynamic_cast<CBkWizPropShell*>(wizard.FolderTypes()[1].get());
    }

    // Picks the mail program through the page's radio button. Any value but kProgramEvolution ends
    // up as Thunderbird, so the 0 of the shell row is accepted too and touches only the mail page.
    static void ChooseProgram(CBkProjectWizard& wizard, int program) {
        const int id = program == CBkWizPropMailLoc::kProgramEvolution ? CBkWizPropMailLoc::kEvolution
                                                                        : CBkWizPropMailLoc::kThunderbird;
        windowtest::FindById<QRadioButton>(Mail(wizard), id)->setChecked(true);
    }

    // A failing QCOMPARE returns from this helper, not from the test that called it. Callers
    // therefore keep it as their last step, so nothing runs on after a mismatch.
    static void CompareRoots(const CBkProject& project, const std::string& home, const std::vector<ExpectedRoot>& want) {
        // The count goes first: the loop indexes want by root number, and a surplus root would
        // read past its end.
        QCOMPARE(project.GetRootCount(), int(want.size()));
        for (int i = 0; i < project.GetRootCount(); ++i) {
            const CBkRootItem* root = project.GetRoot(i);
            const ExpectedRoot& expected = want[static_cast<size_t>(i)];
            QCOMPARE(root->GetRootPath(), home + expected.folder);
            const CBkFolderItem& settings = root->GetDefaultFolder();
            QCOMPARE(settings.iIncludeMethod, expected.method);
            QCOMPARE(settings.bRecursive, expected.subFolders);
            QCOMPARE(settings.uDetectChanges, expected.flags);
            // As with the roots, the sizes must agree before the loop reads expected.masks by the
            // same index.
            QCOMPARE(settings.IncludeList.GetSize(), int(expected.masks.size()));
            for (int t = 0; t < settings.IncludeList.GetSize(); ++t) {
                QCOMPARE(settings.IncludeList[t].mask, expected.masks[static_cast<size_t>(t)]);
                // Each mask carries 34 whatever the root's own flags are: "*.source" has 34 while
                // its root has 0x23.
                QCOMPARE(settings.IncludeList[t].flags, 34);
            }
        }
    }

private slots:
    // The platform answers "NT": the handlers are mail and shell, with their pages after the
    // sixteen fixed ones.
    void mailAndShellOnly() {
        wizardtest::WizardFixture f;
        CBkProjectWizard& wizard = f.Open();
        QVERIFY(wizard.IsNT());
        // Checked before Mail() and Shell(), which index entries 0 and 1 without a look at the
        // size.
        QCOMPARE(int(wizard.FolderTypes().size()), 2);
        QVERIFY(Mail(wizard) && Shell(wizard));
        // Mail starts at kFirstHandlerPage and shell ends one index later, which leaves one page
        // for each of the two.
        QCOMPARE(Mail(wizard)->GetFirstPageIndex(), int(CBkProjectWizard::kFirstHandlerPage));
        QCOMPARE(Shell(wizard)->GetLastPageIndex(), CBkProjectWizard::kFirstHandlerPage + 1);
        // The handler is its own wizard page. The cast brings it to the page base class, so that
        // both sides of the comparison have the same pointer type.
        QCOMPARE(wizard.GetPage(Shell(wizard)->GetFirstPageIndex()), static_cast<CBkWizPage*>(Shell(wizard)));
    }

    void rootsAndSummary_data() {
        // Index into FolderTypes(): 0 is mail, 1 is shell.
        QTest::addColumn<int>("handler");
        QTest::addColumn<int>("program");
        QTest::addColumn<std::vector<ExpectedRoot>>("roots");
        QTest::addColumn<QString>("summary");
        QTest::newRow("Thunderbird") << 0 << int(CBkWizPropMailLoc::kProgramThunderbird)
                                     << std::vector<ExpectedRoot>{{"/.thunderbird/", kAll, true, {}, kOwnOptions}}
                                     << QStringLiteral("Folder type:         Email Mensajes\r\n\r\n"
                                                       "Mail program:       Thunderbird\r\n"
                                                       "Including files: \r\n"
                                                       "HOME/.thunderbird/*.*\r\n");
        // Evolution gives two roots, in this order: all of the data folder, then only "*.source"
        // from the settings folder. The summary shows a root without masks as "*.*" and one with
        // masks by its mask.
        QTest::newRow("Evolution") << 0 << int(CBkWizPropMailLoc::kProgramEvolution)
                                   << std::vector<ExpectedRoot>{{"/.local/share/evolution/", kAll, true, {}, kOwnOptions},
                                                                {"/.config/evolution/", kListed, true, {"*.source"}, kProjectOptions}}
                                   << QStringLiteral("Folder type:         Email Mensajes\r\n\r\n"
                                                     "Mail program:       Evolution\r\n"
                                                     "Including files: \r\n"
                                                     "HOME/.local/share/evolution/*.*\r\n"
                                                     "HOME/.config/evolution/*.source\r\n");
        // "/.local/share/" is taken without sub-folders and for one file only, so
        // "/.local/share/applications/" below it can be a root with rules of its own. The program
        // column has no bearing here.
        QTest::newRow("shell") << 1 << 0
                               << std::vector<ExpectedRoot>{{"/Desktop/", kAll, true, {}, kOwnOptions},
                                                            {"/.config/gtk-3.0/", kListed, false, {"bookmarks"}, kProjectOptions},
                                                            {"/.local/share/", kListed, false, {"recently-used.xbel"}, kProjectOptions},
                                                            {"/.local/share/applications/", kAll, true, {}, kOwnOptions},
                                                            {"/.config/autostart/", kAll, true, {}, kOwnOptions}}
                               << QStringLiteral("Folder type:         Windows shell opciones\r\n\r\n"
                                                 "Including files: \r\n"
                                                 "HOME/Desktop/*.*\r\n"
                                                 "HOME/.config/gtk-3.0/bookmarks\r\n"
                                                 "HOME/.local/share/recently-used.xbel\r\n"
                                                 "HOME/.local/share/applications/*.*\r\n"
                                                 "HOME/.config/autostart/*.*\r\n");
    }
    void rootsAndSummary() {
        QFETCH(int, handler);
        QFETCH(int, program);
        QFETCH(std::vector<ExpectedRoot>, roots);
        QFETCH(QString, summary);
        wizardtest::WizardFixture f;
        CBkProjectWizard& wizard = f.Open();
        ChooseProgram(wizard, program);
        // Taken through the common interface, so one test body serves both handlers.
        IBkFolderType* chosen = wizard.FolderTypes()[static_cast<size_t>(handler)].get();
        const std::string home = f.dir / "user";
        // The expected text holds the word HOME because the real folder is known only at run time.
        // QString::replace changes its object, hence the copy. The summary is read before
        // AddFolders, so it must not depend on the project having the roots.
        QCOMPARE(QString::fromStdString(chosen->GetSummary()), QString(summary).replace("HOME", QString::fromStdString(home)));
        // AddFolders returns one error for each folder it left out; an empty vector means that all
        // of them joined.
        QVERIFY(chosen->AddFolders(f.Project()).empty());
        CompareRoots(f.Project(), home, roots);
    }

    // The mail folders follow the desktop's data and settings folders where the user moved them.
    void evolutionFollowsTheXdgFolders() {
        wizardtest::WizardFixture f;
        // Set before Open(), so that the variables are in place when the wizard and its handlers
        // are created.
        f.env.Set("XDG_DATA_HOME", f.dir / "data");
        f.env.Set("XDG_CONFIG_HOME", f.dir / "settings");
        CBkProjectWizard& wizard = f.Open();
        ChooseProgram(wizard, CBkWizPropMailLoc::kProgramEvolution);
        QVERIFY(Mail(wizard)->AddFolders(f.Project()).empty());
        // The variable stands for the whole ".local/share" part, not just the home: the root is
        // "data/evolution/" and not "data/.local/share/evolution/".
        QCOMPARE(f.Project().GetRoot(0)->GetRootPath(), f.dir / "data/evolution/");
        QCOMPARE(f.Project().GetRoot(1)->GetRootPath(), f.dir / "settings/evolution/");
    }

    // A handler chosen in a second pass would make its roots twice: each is left out by name, the
    // project unchanged.
    void aHandlersRootsAreNotAddedTwice() {
        wizardtest::WizardFixture f;
        CBkProjectWizard& wizard = f.Open();
        QVERIFY(Shell(wizard)->AddFolders(f.Project()).empty());
        QCOMPARE(f.Project().GetRootCount(), 5);
        const std::vector<platform::Error> leftOut = Shell(wizard)->AddFolders(f.Project());
        // All five folders are refused, one error each, and the first error belongs to the first
        // folder, Desktop.
        QCOMPARE(leftOut.size(), size_t{5});
        QVERIFY(QString::fromStdString(leftOut[0].Text()).contains(QString::fromStdString(f.dir / "user/Desktop/")));
        QCOMPARE(f.Project().GetRootCount(), 5);
        // Thunderbird's folder is none of the shell's: it joins.
        QVERIFY(Mail(wizard)->AddFolders(f.Project()).empty());
        // Thunderbird brings one root, 5 + 1 = 6. With Evolution chosen the mail handler would
        // have brought two.
        QCOMPARE(f.Project().GetRootCount(), 6);
    }

    // One folder of a handler that is a root already is left out, named with its reason; the
    // handler's other folders are added.
    void aHandlerAddsTheFoldersThatAreNotRootsYet() {
        wizardtest::WizardFixture f;
        CBkProjectWizard& wizard = f.Open();
        // Adds Desktop by hand, with the same closing "/" the handler uses, before the handler
        // runs. The pointer is given away by the move and not used afterwards.
        auto desktop = std::make_unique<CBkRootItem>(&f.Project());
        QVERIFY(desktop->SetRootPath(f.dir / "user/Desktop/"));
        f.Project().AddRoot(std::move(desktop));
        const std::vector<platform::Error> leftOut = Shell(wizard)->AddFolders(f.Project());
        QCOMPARE(leftOut.size(), size_t{1});
        QVERIFY(QString::fromStdString(leftOut[0].Text()).contains(QStringLiteral("ya es una carpeta raíz")));
        // One root added by hand and four of the shell's five: 1 + 4 = 5.
        QCOMPARE(f.Project().GetRootCount(), 5);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp;
// without it the class's meta-object code would be missing at link time.
QB_QTEST_MAIN(TestWizardHandlers)
#include "TestWizardHandlers.moc"
