// The monitor's project commands: the name dialog and what it refuses, the proposal, reserved and
// taken names, a new project through the wizard (Cancel leaves nothing; Finish saves, lists and
// starts it), copying a project under a new name, and deleting a project, idle or running. A real
// project manager on a temporary home; runs stand in for the engine's.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include <functional>
#include <optional>

#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "gui/widgets/ControlId.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/CBkScheduleItem.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CProjectNameDialog.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/shell/windows/ProjectCommandsDriver.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

using namespace projectcommands;

// Makes the row current and also selects it. The row must exist, because topLevelItem gives null
// for an index out of range and the result is used unchecked.
void Select(CZkBkMonitorDlg& monitor, int row) {
    QTreeWidget* list = monitor.ProjectList();
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
}

// The project names as the list shows them, from top to bottom, so that comparisons check the
// order as well as the content.
QStringList RowNames(const CZkBkMonitorDlg& monitor) {
    QStringList names;
    for (int i = 0; i < monitor.ProjectList()->topLevelItemCount(); ++i)
        names << monitor.ProjectList()->topLevelItem(i)->text(0);
    return names;
}

// A monitor on a project manager of its own with the projects Alpha and Beta.
struct MonitorHome {
    // The environment variable is set before the fixture is built, and both use dir, so the order
    // of the members below matters. A QVERIFY that fails here returns from the constructor and
    // leaves monitor null. The starter is not owned and must outlive this object.
    explicit MonitorHome(CBkRunStarter* starter = nullptr)
        : env("QUENTOBACKUP_HOME", dir / "home"), fixture(dir.Path(), starter) {
        QVERIFY(fixture.Add("Alpha", "about Alpha"));
        QVERIFY(fixture.Add("Beta", "about Beta"));
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = fixture.manager.get(), .config = &fixture.config, .errorCounter = &fixture.errors});
        monitor = std::make_unique<CZkBkMonitorDlg>(context);
        monitor->show();
    }
    // Only joins the path; the folder need not exist, so tests also use it to check that a project
    // was not made.
    std::string ProjectFolder(const std::string& name) const { return fixture.manager->GetProjectsFolder() + "/" + name; }

    // Members are built in this order and destroyed in reverse: the monitor goes before the
    // manager, configuration and error counter it points to, and the temporary folder goes last.
    testsupport::TempDir dir;
    testsupport::EnvGuard env;
    testsupport::ProjectsFixture fixture;
    std::unique_ptr<CZkBkMonitorDlg> monitor;
};

}  // namespace

class TestMonitorProjectCommands : public QObject {
    Q_OBJECT
private slots:
    void nameDialogRefusesWhatCannotNameAFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        const QString symbols = QStringLiteral("Project name can't contain next symbols : \\ /");
        QTest::newRow("empty") << "" << "Nombre de Proyecto";
        QTest::newRow("slash") << "a/b" << symbols;
        QTest::newRow("backslash") << "a\\b" << symbols;
        // For the dots and the control character the expected text is taken from CheckName itself,
        // so these rows check that the dialog passes on the reason of that rule, whatever its
        // wording.
        QTest::newRow("dot") << "." << QString::fromStdString(CBkProject::CheckName(".").GetError().Text());
        QTest::newRow("dot dot") << ".." << QString::fromStdString(CBkProject::CheckName("..").GetError().Text());
        QTest::newRow("control character")
            << "a\tb" << QString::fromStdString(CBkProject::CheckName("a\tb").GetError().Text());
        // A colon is a plain character in a folder name here.
        QTest::newRow("colon") << "a:b" << "";
        QTest::newRow("words") << QString::fromUtf8("Mis documentos ñ") << "";
    }
    void nameDialogRefusesWhatCannotNameAFolder() {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        // Must exist before the click, because a refusal opens a modal box that would otherwise
        // wait for an answer.
        testsupport::BoxAnswers boxes;
        CProjectNameDialog dialog(QStringLiteral("New project 1"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Indicarle un Nombre al Backup"));
        QCOMPARE(dialog.NameEdit()->text(), QStringLiteral("New project 1"));
        QCOMPARE(dialog.NameEdit()->maxLength(), 60);
        dialog.show();
        dialog.NameEdit()->setText(name);
        // Clicks the button instead of calling accept(), so that the name goes through the same
        // check as when a person confirms it.
        windowtest::FindById<QPushButton>(&dialog, 1)->click();
        if (refusal.isEmpty()) {
            QVERIFY(boxes.Texts().isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.Name(), name);
        } else {
            QCOMPARE(boxes.Texts(), QStringList{refusal});
            QCOMPARE(boxes.SeenBoxes().front().caption, QStringLiteral("Error"));
            QVERIFY2(dialog.isVisible(), "a refused name closed the dialog");
        }
    }

    void copyProposesTheFirstFreeNumber() {
        MonitorHome home;
        // Anything of the name takes the number: a folder or a file.
        QVERIFY(QDir().mkpath(QString::fromStdString(home.ProjectFolder("New project 1"))));
        // The folder takes number 1 and this file takes number 2, so the proposal must be 3.
        home.dir.WriteFile("Projects/New project 2", "x");
        Select(*home.monitor, 1);
        QString shown;
        // No name means the dialog is cancelled; only the proposal it showed is kept, in shown.
        // The check of the rows below confirms that no copy was made.
        NameNext(std::nullopt, {}, &shown);
        home.monitor->FindCommand(CZkBkMonitorDlg::kCopy)->trigger();
        QCOMPARE(shown, QStringLiteral("New project 3"));
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta"}));
    }

    // Reserved names are matched without regard to case and reported in capitals: "dIsKs" is
    // refused as 'DISKS'. The two commands word their refusals differently, copying in English and
    // creating in Spanish, so each row carries its own full text.
    void newAndCopyRefuseReservedAndTakenNames_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const int copy = CZkBkMonitorDlg::kCopy;
        const int create = CZkBkMonitorDlg::kNew;
        QTest::newRow("copy TEMP") << copy << "TEMP" << "Project name 'TEMP' is reserved. Choose another name.";
        QTest::newRow("copy temp") << copy << "temp" << "Project name 'TEMP' is reserved. Choose another name.";
        QTest::newRow("copy Disks") << copy << "Disks" << "Project name 'DISKS' is reserved. Choose another name.";
        QTest::newRow("copy existing") << copy << "Alpha" << "Project name is already exists";
        // The runs of spaces belong to the expected text, which is compared exactly.
        const QString reserved = QString::fromUtf8("El nombre    '%1' está reservado. Elige otro      .");
        QTest::newRow("new TEMP") << create << "TEMP" << reserved.arg("TEMP");
        QTest::newRow("new temp") << create << "temp" << reserved.arg("TEMP");
        QTest::newRow("new Disks") << create << "Disks" << reserved.arg("DISKS");
        QTest::newRow("new dIsKs") << create << "dIsKs" << reserved.arg("DISKS");
        QTest::newRow("new existing") << create << "Alpha" << "El nombre ingresado ya existe";
    }
    void newAndCopyRefuseReservedAndTakenNames() {
        QFETCH(int, command);
        QFETCH(QString, name);
        QFETCH(QString, message);
        MonitorHome home;
        // Kept to show at the end that a refused command did not touch the project whose name was
        // asked for.
        const std::string alpha = testsupport::ReadWholeFile(home.ProjectFolder("Alpha") + "/project.cfg");
        testsupport::BoxAnswers boxes;
        Select(*home.monitor, 1);
        // No wizard or editor opens after the message: the command ends there.
        NameNext(name);
        home.monitor->FindCommand(command)->trigger();
        QCOMPARE(boxes.Texts(), QStringList{message});
        QCOMPARE(boxes.SeenBoxes().front().caption, QStringLiteral("Warning"));
        QCOMPARE(home.fixture.manager->GetProjectNames(), (std::vector<std::string>{"Alpha", "Beta"}));
        // Alpha has a folder of its own already, so for that name the unchanged bytes on the next
        // line are the proof instead.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(home.ProjectFolder(name.toStdString()))) || name == "Alpha");
        QCOMPARE(testsupport::ReadWholeFile(home.ProjectFolder("Alpha") + "/project.cfg"), alpha);
    }

    void copySavesTheSettingsUnderTheNewName() {
        MonitorHome home;
        // The project is owned by the manager; the pointer stays valid here because Beta is not
        // deleted in this test.
        CBkProject* beta = home.fixture.manager->GetRunControls()[1]->GetProject();
        {
            // a root that is there: the editor's OK checks the project's roots
            std::filesystem::create_directories(home.dir / "data");
            // The root is made for Beta and then handed over to it; after the move only Beta's own
            // accessors reach it.
            auto root = std::make_unique<CBkRootItem>(beta);
            QVERIFY(root->SetRootPath(home.dir / "data/"));
            beta->AddRoot(std::move(root));
            CBkScheduleItem daily;
            daily.Day = 0x7F;  // every day of the week: a weekly run without a day never comes
            beta->AddScheduleItem(daily);
            // The backup type, the root and the schedule give the copy something to carry over
            // beyond the description.
            beta->PrjType = projects::BackupType::Differential;
            QVERIFY(beta->Save());
        }
        Select(*home.monitor, 1);

        // Cancel in the editor: nothing is made.
        NameNext(QStringLiteral("Gamma"), [] { EditNext(false); });
        home.monitor->OnCopyProject();
        QVERIFY(!QFileInfo::exists(QString::fromStdString(home.ProjectFolder("Gamma"))));
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta"}));

        // The same name is used again, which also shows that the cancelled attempt did not leave
        // it taken.
        NameNext(QStringLiteral("Gamma"), [] { EditNext(true, QStringLiteral("copy of Beta")); });
        home.monitor->FindCommand(CZkBkMonitorDlg::kCopy)->trigger();
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta", "Gamma"}));
        QTreeWidgetItem* row = home.monitor->ProjectList()->topLevelItem(2);
        QVERIFY(row->isSelected());
        QCOMPARE(row->text(4), QStringLiteral("copy of Beta"));
        QCOMPARE(home.fixture.manager->GetProjectNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

        // Read from the disk into a new object, so the checks see what was saved and not what the
        // manager holds in memory.
        CBkProject gamma(home.ProjectFolder("Gamma"));
        QVERIFY(gamma.Load());
        QCOMPARE(gamma.Description, std::string("copy of Beta"));
        QCOMPARE(gamma.PrjType, projects::BackupType::Differential);
        QCOMPARE(gamma.GetRootCount(), 1);
        QCOMPARE(gamma.GetRoot(0)->GetRootPath(), beta->GetRoot(0)->GetRootPath());
        QCOMPARE(gamma.GetSchedule().size(), size_t(1));
        // The project copied from is as it was.
        CBkProject stored(home.ProjectFolder("Beta"));
        QVERIFY(stored.Load());
        QCOMPARE(stored.Description, std::string("about Beta"));
        // The listed object must also keep its name, as the copy is made from it and given another
        // one.
        QCOMPARE(beta->GetName(), std::string("Beta"));
    }

    void newProjectCancelledLeavesNothing_data() {
        QTest::addColumn<int>("at");  // -1: the name dialog
        QTest::newRow("name") << -1;
        QTest::newRow("wizard's first page") << int(WizardEnd::CancelAtFirstPage);
        QTest::newRow("wizard's final page") << int(WizardEnd::CancelAtFinalPage);
    }
    void newProjectCancelledLeavesNothing() {
        QFETCH(int, at);
        MonitorHome home;
        testsupport::BoxAnswers boxes;  // the summary page reports the roots it added in a box
        // Taken before the command, because the wizard works with the program's configuration and
        // a cancelled one must leave the drive list as it was.
        const std::vector<CDiskDrive> drives = home.fixture.config.DiskDrives;
        // -1 is not a value of WizardEnd, so it is handled here and never converted.
        if (at < 0) {
            NameNext(std::nullopt);
        } else {
            WizardChoices choices;
            choices.end = WizardEnd(at);
            NameNext(QStringLiteral("Nuevo"), [choices] { WizardNext(choices); });
        }
        home.monitor->FindCommand(CZkBkMonitorDlg::kNew)->trigger();
        QVERIFY(!QFileInfo::exists(QString::fromStdString(home.ProjectFolder("Nuevo"))));
        // Neither the typed name nor the proposed one may have left a folder behind.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(home.ProjectFolder("New project 1"))));
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(home.fixture.manager->GetProjectNames(), (std::vector<std::string>{"Alpha", "Beta"}));
        QVERIFY(home.fixture.config.DiskDrives == drives);
    }

    void newProjectFinishedIsSavedListedAndStarted() {
        // Declared before the home, so it is destroyed after the manager that uses it.
        testsupport::StandInStarter starter;
        MonitorHome home(&starter);
        testsupport::BoxAnswers boxes;  // the summary page reports the roots it added in a box
        QString shown;
        // Filled through the pointer given to WizardNext, and read only after the command has
        // returned.
        uint32_t flags = 0;
        bool editorOpened = false;
        bool askedType = false;
        WizardChoices choices;
        choices.description = "Fotos de casa";
        choices.editAfter = true;
        choices.startNow = true;
        // Follows the whole chain: name, wizard, editor, then the question for the backup type.
        // Each handler arranges the next one before its window opens. The results are captured by
        // reference, so these locals have to outlive the last dialog.
        NameNext(QStringLiteral("Nuevo"), [&, choices] {
            WizardNext(choices, [&] {
                // The configuration as the wizard's Finish leaves it is the one the project takes.
                home.fixture.config.BackupFolder = home.dir / "after the wizard/";
                // The editor's Cancel keeps what the wizard made.
                testsupport::WhenDialogShows([&](QDialog* dialog) {
                    // The type is noted before the dialog is closed. A dialog of another type
                    // gives a null cast, which leaves the flag false and fails the check later.
                    editorOpened = qobject_cast<CBkProjectDlg*>(dialog) != nullptr;
                    dialog->reject();
                    // The start command comes next, for the new row.
                    testsupport::WhenDialogShows([&](QDialog* manual) {
                        askedType = qobject_cast<CManualBackupDialog*>(manual) != nullptr;
                        manual->accept();
                    });
                });
            }, &flags);
        }, &shown);
        home.monitor->FindCommand(CZkBkMonitorDlg::kNew)->trigger();
        // Alpha and Beta take no number, so the first proposal is 1.
        QCOMPARE(shown, QStringLiteral("New project 1"));
        // Fast compression, hidden and open files, by date.
        QCOMPARE(flags, uint32_t{0x362});
        QVERIFY(editorOpened);
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta", "Nuevo"}));
        QTreeWidgetItem* row = home.monitor->ProjectList()->topLevelItem(2);
        QVERIFY(row->isSelected());
        QCOMPARE(row->text(4), QStringLiteral("Fotos de casa"));
        // Loaded from the disk: the description typed in the wizard must have been saved even
        // though the editor was cancelled afterwards.
        CBkProject stored(home.ProjectFolder("Nuevo"));
        QVERIFY(stored.Load());
        QCOMPARE(stored.Description, std::string("Fotos de casa"));
        // The backup folder was changed only when the wizard had finished. Finding the new value
        // here proves that the project did not take its configuration earlier.
        QCOMPARE(home.fixture.manager->FindByName("Nuevo")->GetProject()->GetConfig().BackupFolder,
                 home.dir / "after the wizard/");

        // The start may come after the command has returned, so the question and the run are both
        // waited for.
        QTRY_VERIFY(askedType);
        QTRY_COMPARE(starter.StartedRuns().size(), size_t(1));
        QCOMPARE(starter.StartedRuns().front().project, std::string("Nuevo"));
        QVERIFY(starter.StartedRuns().front().fullBackup);
        starter.finish.Set();
        QTRY_COMPARE(starter.ended.load(), 1);
    }

    void contextMenuGreysCopyWithoutAProject() {
        MonitorHome home;
        // Looks the command up by its control id and gives its state; a command that is not in the
        // menu counts as disabled. The first check, which needs true, thus also proves that the
        // menu has a copy command.
        auto enabled = [](QMenu* menu, int command) {
            for (QAction* action : menu->actions()) {
                if (gui::GetControlId(action) == command)
                    return action->isEnabled();
            }
            return false;
        };
        Select(*home.monitor, 0);
        // The caller owns the menu. It is built for the selection of the moment, so it has to be
        // built again once the selection is cleared.
        std::unique_ptr<QMenu> menu(home.monitor->BuildContextMenu());
        QVERIFY(enabled(menu.get(), CZkBkMonitorDlg::kCopy));
        home.monitor->ProjectList()->clearSelection();
        menu.reset(home.monitor->BuildContextMenu());
        QVERIFY(!enabled(menu.get(), CZkBkMonitorDlg::kCopy));
        // New needs no project: its command and its toolbar button are enabled.
        QVERIFY(home.monitor->FindCommand(CZkBkMonitorDlg::kNew)->isEnabled());
        bool button = false;
        // One enabled action with the id of New is enough; the other buttons leave the result
        // unchanged.
        for (QAction* action : home.monitor->findChild<QToolBar*>()->actions())
            button |= gui::GetControlId(action) == CZkBkMonitorDlg::kNew && action->isEnabled();
        QVERIFY(button);
    }

    void deleteRemovesAnIdleProjectAndRefusesARunningOne() {
        // The starter holds the run open until finish is set, so Alpha stays running for as long
        // as the refusal is being checked.
        testsupport::StandInStarter starter;
        MonitorHome home(&starter);
        CBkProjectManager& manager = *home.fixture.manager;
        const std::shared_ptr<CBkRunControl> alpha = manager.GetRunControls()[0];
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        alpha->Start(&item, ExecutionType::Manual);
        // Deletion is refused only for a running project, so the test goes on once the run counts
        // as running.
        QTRY_VERIFY(alpha->IsRunning());

        testsupport::BoxAnswers boxes;
        // The question comes first; the refusal follows the Yes.
        boxes.Then(QMessageBox::Yes);
        Select(*home.monitor, 0);
        home.monitor->OnDeleteProject();
        QCOMPARE(boxes.Texts(), (QStringList{"Delete project 'Alpha' [about Alpha]", "Can't delete running project"}));
        QCOMPARE(boxes.SeenBoxes().back().caption, QStringLiteral("Error"));
        // A refusal must leave both the row and the file on the disk.
        QCOMPARE(RowNames(*home.monitor), (QStringList{"Alpha", "Beta"}));
        QVERIFY(QFileInfo::exists(QString::fromStdString(home.ProjectFolder("Alpha") + "/project.cfg")));

        // The run ends: the same command deletes it.
        starter.finish.Set();
        // The control must report the end before the deletion is tried again, or the command would
        // refuse once more.
        QTRY_VERIFY(!alpha->IsRunning());
        QTRY_COMPARE(starter.ended.load(), 1);
        // Drops the texts of the first attempt, so that the comparison below sees only the new
        // question.
        boxes.Clear();
        boxes.Then(QMessageBox::Yes);
        // No new selection is made: the refused attempt left Alpha's row selected, and the command
        // works on it.
        home.monitor->OnDeleteProject();
        QCOMPARE(boxes.Texts(), QStringList{"Delete project 'Alpha' [about Alpha]"});
        QCOMPARE(RowNames(*home.monitor), QStringList{"Beta"});
        // The selection passes to the row that is left, so the project commands still have a
        // project to work on.
        QVERIFY(home.monitor->ProjectList()->topLevelItem(0)->isSelected());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(home.ProjectFolder("Alpha"))));
    }
};

// The class is declared in a .cpp file, so the output of moc for Q_OBJECT is included at the end,
// after the full declaration.
QB_QTEST_MAIN(TestMonitorProjectCommands)
#include "TestMonitorProjectCommands.moc"
