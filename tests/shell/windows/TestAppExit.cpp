// Leaving the program while backups run: one question with the count, then the program's quit, whose
// end asks every run to stop at once while the window thread still handles its events. And leaving
// it once another user moved its home away: nothing is written at the home's name any more.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CQuentoMainDlg.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/shell/windows/SwappedHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/OtherUser.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

namespace {

constexpr int kExitWaitMs = 30000;

void AnswerNextBox(QString* text, QMessageBox::StandardButton button) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->button(button)) {
            timer->stop();
            timer->deleteLater();
            *text = box->text();
            box->button(button)->click();
        }
    });
    timer->start(20);
}

}  // namespace

class TestAppExit : public QObject {
    Q_OBJECT
private slots:
    void exitStopsEveryRunAtOnceWhileTheWindowsGoOn() {
        testsupport::TempDir dir;
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir.Path());
        for (const char* name : {"Alpha", "Beta"}) {
            CBkProject project(dir / (std::string("Projects/") + name));
            QVERIFY(project.Save());
        }
        auto starter = std::make_unique<testsupport::StandInStarter>();
        testsupport::StandInStarter* runs = starter.get();
        // The runs hold on to their projects until the test lets them go.
        runs->giveBack.ResetEvent();
        CQuentoMainDlg main(nullptr, std::move(starter));
        main.Start();
        CBkProjectManager* manager = main.ProjectManager();
        QCOMPARE(manager->GetRunControls().size(), size_t(2));
        for (const auto& control : manager->GetRunControls()) {
            CBkScheduleItem item;
            item.Kind = projects::ScheduleKind::ManualStart;
            control->Start(&item, ExecutionType::Manual);
        }
        QTRY_COMPARE_WITH_TIMEOUT(manager->GetRunningCount(), 2, kExitWaitMs);

        // Cancel keeps everything running.
        QString question;
        AnswerNextBox(&question, QMessageBox::Cancel);
        main.OnAppExit();
        QCOMPARE(question, QStringLiteral("2 task(s) is executed now. Stop it and exit?"));
        QCOMPARE(manager->GetRunningCount(), 2);

        std::atomic<bool> exiting{false};
        bool bothAskedTogether = false;
        bool handledWhileStopping = false;
        // While exit waits, both runs must have been told to stop (both leave their running state)
        // before either gives its project back; the check runs on the window thread.
        QElapsedTimer waited;
        waited.start();
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (!exiting)
                return;
            if (manager->GetRunningCount() != 0 && waited.elapsed() < kExitWaitMs)
                return;
            poll->stop();
            poll->deleteLater();
            bothAskedTogether = manager->GetRunningCount() == 0 && runs->ended == 0;
            handledWhileStopping = true;
            runs->giveBack.Set();
        });
        poll->start(10);
        // "Salir" quits as the launcher's "/Quit" does: the program's loop ends, then its end stops
        // the runs.
        AnswerNextBox(&question, QMessageBox::Yes);
        QTimer::singleShot(0, &main, [&main] { main.OnAppExit(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(question, QStringLiteral("2 task(s) is executed now. Stop it and exit?"));
        exiting = true;
        main.Shutdown();
        exiting = false;
        QVERIFY2(handledWhileStopping, "the window thread was blocked while the runs stopped");
        QVERIFY2(bothAskedTogether, "every run stopped before either gave its project back");
        // Both ended within the bound: a run left would have ended the process in the shut-down.
    }

    // Root's home lies in a folder another user can write (root started with her HOME, as `sudo -E`
    // does). While the program runs idle she moves the home away and puts her own folder, or a link
    // to a folder only root may write, at its name; then root leaves the program. What the end
    // writes (the windows' places, the logs) goes where the home went, never into her folder nor
    // through her link.
    void aHomeSwappedWhileRunningHasNothingWrittenAtItsNameOnTheEnd_data() {
        windowtest::SwappedHome::AddRows();
    }
    void aHomeSwappedWhileRunningHasNothingWrittenAtItsNameOnTheEnd() {
        if (::geteuid() != 0)
            QSKIP("another user's move of root's home needs root");
        QFETCH(bool, link);
        namespace fs = std::filesystem;
        const windowtest::SwappedHome swap;
        QVERIFY(swap.ok);
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", swap.home);
        {
            CQuentoMainDlg main;
            QVERIFY(main.Start());
            QCOMPARE(swap.Swap(link), 0);
            main.Shutdown();
        }
        if (link) {
            QVERIFY2(fs::is_empty(swap.rootsOnly), ("written through her link:" + swap.Names(swap.rootsOnly)).c_str());
        } else {
            QVERIFY2(testsupport::LeftAsShePutIt(swap.home), ("written in her folder:" + swap.Names(swap.home)).c_str());
        }
        QVERIFY(fs::exists(swap.moved + "/backup.log"));
    }
};

QB_QTEST_MAIN(TestAppExit)
#include "TestAppExit.moc"
