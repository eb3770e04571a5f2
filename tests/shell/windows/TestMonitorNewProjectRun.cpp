// The running program in one process: a new project made from the task monitor through the name
// dialog and the wizard, finished with "Iniciar Backup Ahora!", backs its folder up at once into an
// archive that 7z reads.
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "tests/shell/windows/ProjectCommandsDriver.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Upper limit for each wait on the running program, one minute. The QTRY macros return as soon as
// their condition holds, so a quick run does not take this long.
constexpr int kRunWaitMs = 60000;

void CloseResultWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* result = qobject_cast<CZkBkResultMsg*>(widget); result && result->isVisible())
            result->close();
    }
}

}  // namespace

class TestMonitorNewProjectRun : public QObject {
    Q_OBJECT
private slots:
    void finishWithStartNowBacksTheNewProjectUp() {
        if (!testsupport::HasProgram("7z"))
            QSKIP("7z is not installed");
        testsupport::TempDir dir;
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
        // HOME is redirected as well, so that nothing looked up through it comes from the real
        // user's folder.
        env.Set("HOME", dir / "user");
        dir.WriteFile("data/nota.txt", "una nota para la copia\n");
        dir.WriteFile("data/fotos/playa.jpg", std::string(5000, 'x'));

        CQuentoMainDlg main;
        main.Start();
        // The monitor need not be there when Start() returns, so it is polled for before the
        // pointer is taken.
        QTRY_VERIFY_WITH_TIMEOUT(main.Monitor() != nullptr, kRunWaitMs);
        CZkBkMonitorDlg* monitor = main.Monitor();
        testsupport::BoxAnswers boxes;  // the summary page reports the roots it added in a box

        using namespace projectcommands;
        WizardChoices choices;
        choices.startNow = true;
        choices.description = "Mis datos";
        choices.root = dir / "data/";
        choices.target = projects::TargetType::BackupFolder;
        // No scheduled run may come before the one started here.
        choices.schedule = false;
        // Set inside the innermost dialog handler. It stays false if that dialog never comes or is
        // of another type, and the wait after the trigger then fails.
        bool askedType = false;
        // The answers are nested in the order of the windows: the name dialog, then the wizard,
        // then the question for the backup type. Each step arranges the answer to the next one
        // before that window opens. The locals captured by reference live until the end of the
        // test, so a handler that runs after the trigger can still use them.
        NameNext(QStringLiteral("Datos"), [&, choices] {
            WizardNext(choices, [&] {
                testsupport::WhenDialogShows([&](QDialog* dialog) {
                    auto* manual = qobject_cast<CManualBackupDialog*>(dialog);
                    // A new project has no file catalogue yet: a full backup is the only choice.
                    askedType = manual && manual->FullButton()->isChecked() && !manual->OwnKindButton()->isEnabled();
                    dialog->accept();
                });
            });
        });
        monitor->FindCommand(CZkBkMonitorDlg::kNew)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(askedType, kRunWaitMs);

        const std::shared_ptr<CBkRunControl> control = main.ProjectManager()->FindByName("Datos");
        QVERIFY(control);
        const QString target = QString::fromStdString(control->GetProject()->GetTargetPath());
        // Reads the folder again at each call, so it can serve as a polled condition.
        auto archives = [&target] { return QDir(target).entryList({QStringLiteral("*.zip")}, QDir::Files); };
        // The three waits go from the first sign of the run to its last: a ZIP exists, no run is
        // active, and the row shows a text starting with "No ". An archive that merely exists may
        // still be being written, so 7z is called only after all three.
        QTRY_VERIFY_WITH_TIMEOUT(!archives().isEmpty(), kRunWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(main.ProjectManager()->GetRunningCount(), 0, kRunWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(monitor->ProjectList()->topLevelItem(0)->text(3).startsWith(QStringLiteral("No ")),
                                 kRunWaitMs);
        CloseResultWindows();
        main.Shutdown();

        // The name is appended without a separator, so the target path has to end in one.
        const std::string archive = (target + archives().front()).toStdString();
        std::string output;
        // 7z's own test of the archive must end with exit code 0. Both output arguments point to
        // one string, which keeps all its text together.
        QCOMPARE(testsupport::RunProgram({"7z", "t", archive}, &output, &output), 0);
        // Emptied so that the names looked for below can only come from the listing.
        output.clear();
        QCOMPARE(testsupport::RunProgram({"7z", "l", "-ba", "-slt", archive}, &output, &output), 0);
        // The archive must hold the project's own project.cfg besides the two data files, one of
        // which lies in a subfolder.
        for (const char* name : {"nota.txt", "playa.jpg", "project.cfg"})
            QVERIFY2(output.find(name) != std::string::npos, output.c_str());
        const std::string log = dir.ReadFile("home/backup.log");
        // The log must show both the answer given in the dialog and the type the run then used.
        QVERIFY2(log.find("#N#PRJ#Datos#User Answer - FULL [Select backup type (FULL / INC)]") != std::string::npos &&
                     log.find("#N#PRJ#Datos#Backup type: FULL") != std::string::npos,
                 log.c_str());
    }
};

QB_QTEST_MAIN(TestMonitorNewProjectRun)
#include "TestMonitorNewProjectRun.moc"
