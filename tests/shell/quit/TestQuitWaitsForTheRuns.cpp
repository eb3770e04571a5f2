// The launcher's "/Quit" to a program whose runs take long to stop (a restore or a backup flushing
// what it wrote): the launcher waits as long as the program's end may take, says that it waits, and
// then that the program ended, rather than calling a program that ends late one that did not end.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/InstanceChannel.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kWaitMs = 120000;

}  // namespace

class TestQuitWaitsForTheRuns : public QObject {
    Q_OBJECT
private slots:
    void theLauncherWaitsForARunThatStopsLateAndSaysSo() {
        testsupport::TempDir dir;
        const std::string runtime = dir / "runtime";
        ::mkdir(runtime.c_str(), 0700);
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir / "home");
        env.Set("XDG_RUNTIME_DIR", runtime);
        env.Set("HOME", dir / "user");
        dir.WriteFile("home/backup.log", "");  // not a first start
        {
            CBkProject project(dir / "home/Projects/Alpha");
            QVERIFY(project.Save());
        }
        auto starter = std::make_unique<testsupport::StandInStarter>();
        testsupport::StandInStarter* runs = starter.get();
        // The run, once asked to stop, holds on until the test lets it go.
        runs->giveBack.ResetEvent();

        CQuentoMainDlg* window = nullptr;
        shell::InstanceServer server([&window](const std::string& word) {
            return window && window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        });
        QVERIFY(server.TakeInstanceLock());
        CQuentoMainDlg main(nullptr, std::move(starter));
        window = &main;
        main.Start([&server] { server.Listen(); });
        CBkProjectManager* manager = main.ProjectManager();
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        manager->GetRunControls().front()->Start(&item, ExecutionType::Manual);
        QTRY_COMPARE_WITH_TIMEOUT(manager->GetRunningCount(), 1, kWaitMs);

        QProcess launcher;
        launcher.setProgram(QStringLiteral(QB_PROGRAM));
        launcher.setArguments({QStringLiteral("/Quit")});
        launcher.start();
        QTimer::singleShot(kWaitMs, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);

        // The program's end stops the run; the run is let go once the launcher has said it waits
        // (or has ended, when it did not wait).
        QString said;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            said += QString::fromUtf8(launcher.readAllStandardError());
            if (said.contains(QStringLiteral("se espera")) || launcher.state() == QProcess::NotRunning) {
                poll.stop();
                runs->giveBack.Set();
            }
        });
        poll.start(20);
        CQuentoBackupApp::EndInstance(main, server);
        window = nullptr;
        poll.stop();

        QVERIFY(launcher.waitForFinished(kWaitMs));
        said += QString::fromUtf8(launcher.readAllStandardError());
        QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(said, QString::fromUtf8("QuentoBackup: el programa en marcha detiene sus tareas; se espera a que termine, "
                                         "hasta %1 s\nQuentoBackup: el programa en marcha terminó\n")
                           .arg(CQuentoBackupApp::kEndingWaitMs / 1000));
    }
};

QB_QTEST_MAIN(TestQuitWaitsForTheRuns)
#include "TestQuitWaitsForTheRuns.moc"
