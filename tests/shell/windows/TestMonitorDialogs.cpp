// The task monitor's questions: while one is open the project list is free for every other thread
// (runs, the run-control thread that throttles them, the monitor's own thread), and a quit that comes
// meanwhile ends the program with its closing log lines.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "common/CZkErrorCounter.h"
#include "common/ProgramTextTable.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/shell/ProjectsFixture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

enum class Question { ManualBackup, Delete, NotInList, ManageArchives, CopyName, NewName };

// Opens the question on the monitor: the manual-backup dialog, the delete question, the error box
// of a selected row whose project has left the list, the archive manager, or the name of a copy or
// of a new project.
void Ask(CZkBkMonitorDlg& monitor, CBkProjectManager& manager, Question question) {
    QTreeWidget* list = monitor.ProjectList();
    list->setCurrentItem(list->topLevelItem(1));
    list->topLevelItem(1)->setSelected(true);
    switch (question) {
    case Question::ManualBackup: monitor.OnStartBackup(); break;
    case Question::Delete: monitor.OnDeleteProject(); break;
    case Question::NotInList:
        QVERIFY(manager.DeleteProject(manager.GetRunControls()[1]->GetProject()));
        monitor.OnPauseBackup();
        break;
    case Question::ManageArchives: monitor.FindCommand(CZkBkMonitorDlg::kManageArchives)->trigger(); break;
    case Question::CopyName: monitor.OnCopyProject(); break;
    case Question::NewName: monitor.OnNewProject(); break;
    }
}

// Calls `act` once, on the window thread, as soon as a modal window is open.
void WhenModalOpens(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

// True when another thread can take the lock while the window thread stands still. The monitor's
// own thread holds it for a moment every cycle (longer on a loaded machine), so the other thread
// tries for a while; a lock held across the question would never come free.
bool FreeForOtherThreads(std::recursive_mutex& lock) {
    bool taken = false;
    std::thread other([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(taken = lock.try_lock()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

// Ends the test program with a message when the window thread does not come back in time: a
// deadlock would otherwise hang it until the test driver kills it.
class Watchdog {
public:
    explicit Watchdog(const char* what) : m_thread([this, what] {
        std::unique_lock lock(m_mutex);
        if (!m_done.wait_for(lock, std::chrono::seconds(90), [this] { return m_finished; })) {
            std::fprintf(stderr, "FAIL: %s did not end (deadlock)\n", what);
            std::_Exit(1);
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace

Q_DECLARE_METATYPE(Question)

class TestMonitorDialogs : public QObject {
    Q_OBJECT
private slots:
    void theListIsFreeWhileAQuestionIsOpen_data() { Questions(); }
    void theListIsFreeWhileAQuestionIsOpen() {
        QFETCH(Question, question);
        testsupport::TempDir dir;
        testsupport::ProjectsFixture fixture(dir.Path());
        QVERIFY(fixture.Add("Alpha"));
        QVERIFY(fixture.Add("Beta"));
        CBkProjectManager& manager = *fixture.manager;
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices({.manager = &manager, .errorCounter = &fixture.errors});
        auto* monitor = new CZkBkMonitorDlg(context);
        // Closed (its thread ended) before the project manager goes, also when a check below fails:
        // a monitor left open went on reading the freed manager and broke later tests.
        const auto closeMonitor = qScopeGuard([monitor] { monitor->close(); });
        monitor->show();

        bool asked = false;
        bool free = false;
        WhenModalOpens([&](QWidget* modal) {
            asked = true;
            free = FreeForOtherThreads(manager.GetListLock());
            qobject_cast<QDialog*>(modal)->reject();
        });
        Ask(*monitor, manager, question);
        QVERIFY(asked);
        QVERIFY2(free, "the project list stayed locked while the user was asked");
        // A cancelled question changed nothing.
        QCOMPARE(manager.GetRunControls().size(), size_t(question == Question::NotInList ? 1 : 2));
    }

    void aQuitWhileAQuestionIsOpenEndsTheProgram_data() { Questions(); }
    void aQuitWhileAQuestionIsOpenEndsTheProgram() {
        QFETCH(Question, question);
        testsupport::TempDir dir;
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", dir.Path());
        for (const char* name : {"Alpha", "Beta"}) {
            CBkProject project(dir / (std::string("Projects/") + name));
            QVERIFY(project.Save());
        }
        CQuentoMainDlg main;
        main.Start();
        main.OnShowMonitor();
        CZkBkMonitorDlg* monitor = main.Monitor();
        QVERIFY(monitor);
        bool asked = false;
        bool reported = false;
        WhenModalOpens([&](QWidget*) {
            asked = true;
            // The monitor's thread goes on while the user is asked: it reports a new error.
            main.ErrorCounter().Add(1);
            reported = QTest::qWaitFor([&] { return monitor->ErrorPane()->text() == QStringLiteral("1 error(s)"); }, 5000);
            QVERIFY(main.OnCommandWord("/Quit"));
        });
        QTimer::singleShot(0, [&] { Ask(*monitor, *main.ProjectManager(), question); });
        {
            Watchdog watchdog("the program's loop after a quit with a question open");
            QApplication::exec();
        }
        QVERIFY(asked);
        QVERIFY2(reported, "the monitor's thread stood still while the user was asked");
        QVERIFY(main.Monitor() == nullptr);
        main.Shutdown();
        const std::string log = dir.ReadFile("backup.log");
        QVERIFY2(log.find("  " + common::GetProgramText(81) + "\r\n") != std::string::npos, log.c_str());
    }

private:
    static void Questions() {
        QTest::addColumn<Question>("question");
        QTest::newRow("manual backup") << Question::ManualBackup;
        QTest::newRow("delete") << Question::Delete;
        QTest::newRow("not in list") << Question::NotInList;
        QTest::newRow("archive manager") << Question::ManageArchives;
        QTest::newRow("name of a copy") << Question::CopyName;
        QTest::newRow("name of a new project") << Question::NewName;
    }
};

QB_QTEST_MAIN(TestMonitorDialogs)
#include "TestMonitorDialogs.moc"
