// The running program in one process: a project written into a temporary program home, started from
// the task monitor; its row follows the run and its result comes up in a result-message window.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CManualBackupDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// Upper limit for each wait, 60 seconds in milliseconds. The waits poll and go on as soon as their
// condition holds, so only a failing test takes this long.
constexpr int kStartWaitMs = 60000;

// Answers the next modal window of type T once it is up.
template <class T>
void AnswerModal(std::function<void(T*)> answer) {
    // The timer lives on the heap because this function returns before the window exists. Call it
    // before the command that opens the window: a modal window blocks that caller, and the timer
    // then fires inside the window's own event loop.
    auto* timer = new QTimer;
    // Both captures are copies, since the function's locals are gone by the first tick. With no
    // modal window up, or one of another type, the cast gives null and the next tick tries again.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            // Deletion is put off because the timer's connection owns this running lambda,
            // including the answer called on the next line.
            timer->deleteLater();
            answer(window);
        }
    });
    timer->start(20);
}

// Gathers the windows of type T that are on screen. Qt also lists hidden top-level widgets, so
// without the visibility test a window that was closed but not yet deleted would still count.
template <class T>
QList<T*> TopLevel() {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

}  // namespace

class TestMonitorStart : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test slot, so each one gets an empty program home. The
    // variables must be set before the main window is made and started.
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_env = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir->Path());
        m_env->Set("HOME", m_dir->Path());
    }
    // Releases in the reverse order of init(), so the folder is still there while the guard that
    // points to it goes.
    void cleanup() {
        m_env.reset();
        m_dir.reset();
    }

    void startFromMonitorRunsTheProjectAndShowsItsResult() {
        // Written before the main window exists, since the list is expected to hold this one
        // project as soon as the monitor is up.
        WriteProject("Docs");
        CQuentoMainDlg main;
        main.Start();
        // The first run of the program opens the task monitor.
        QTRY_VERIFY_WITH_TIMEOUT(main.Monitor() != nullptr, kStartWaitMs);
        CZkBkMonitorDlg* monitor = main.Monitor();
        QTreeWidget* list = monitor->ProjectList();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Docs"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("No activo"));
        QCOMPARE(monitor->TaskPane()->text(), QStringLiteral("No tasks"));

        // Filled in by the answer while trigger() is still running. If the dialog never came up it
        // stays false and the check after trigger() fails.
        bool onlyFull = false;
        AnswerModal<CManualBackupDialog>([&onlyFull](CManualBackupDialog* dialog) {
            // Without a file catalogue the project's own kind cannot be chosen.
            onlyFull = dialog->FullButton()->isChecked() && !dialog->OwnKindButton()->isEnabled();
            dialog->accept();
        });
        monitor->FindCommand(CZkBkMonitorDlg::kStart)->trigger();
        QVERIFY(onlyFull);

        QTRY_VERIFY_WITH_TIMEOUT(!TopLevel<CZkBkResultMsg>().isEmpty(), kStartWaitMs);
        CZkBkResultMsg* result = TopLevel<CZkBkResultMsg>().front();
        QVERIFY(result->windowTitle().contains(QStringLiteral("Docs")));
        QVERIFY(!result->MessageLabel()->text().isEmpty());
        // The check for an empty text alone would also accept a label still reading "Message
        // Text".
        QVERIFY(result->MessageLabel()->text() != QStringLiteral("Message Text"));

        // The row follows the run to its end, with the time of the run.
        QTRY_VERIFY_WITH_TIMEOUT(list->topLevelItem(0)->text(3).startsWith(QStringLiteral("No ")), kStartWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!list->topLevelItem(0)->text(1).isEmpty(), kStartWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(monitor->TaskPane()->text(), QStringLiteral("No tasks"), kStartWaitMs);

        result->CloseButton()->click();
        QTRY_VERIFY(TopLevel<CZkBkResultMsg>().isEmpty());
        main.Shutdown();

        // Read after Shutdown(), so that the log covers the whole session.
        const std::string log = m_dir->ReadFile("backup.log");
        size_t at = 0;
        for (const char* line : {"  #N#PRJ#Docs#Manual start\r\n",
                                 "  #N#PRJ#Docs#Message Box - Select backup type (FULL / INC)\r\n",
                                 "  #N#PRJ#Docs#User Answer - FULL [Select backup type (FULL / INC)]\r\n",
                                 "#N#PRJ#Docs#Backup type: FULL"}) {
            // Each search starts where the last line was found, which checks the order as well as
            // the presence. The last pattern has no indent and no line end, so text may follow
            // "FULL".
            at = log.find(line, at);
            QVERIFY2(at != std::string::npos, (std::string(line) + "\n" + log).c_str());
        }
    }

    void cancelledStartLogsTheAnswerAndStartsNothing() {
        // A differential project is asked "(FULL / DIFF)" where the incremental one above is asked
        // "(FULL / INC)"; the log line checked below depends on it.
        WriteProject("Mail", /*differential=*/true);
        CQuentoMainDlg main;
        main.Start();
        QTRY_VERIFY_WITH_TIMEOUT(main.Monitor() != nullptr, kStartWaitMs);
        AnswerModal<CManualBackupDialog>([](CManualBackupDialog* dialog) { dialog->reject(); });
        main.Monitor()->FindCommand(CZkBkMonitorDlg::kStart)->trigger();
        // Needs no wait: trigger() comes back only after the dialog has been rejected.
        QCOMPARE(main.ProjectManager()->GetRunningCount(), 0);
        main.Shutdown();
        const std::string log = m_dir->ReadFile("backup.log");
        QVERIFY(log.find("  #W#PRJ#Mail#User Answer - Cancel [Select backup type (FULL / DIFF)]\r\n") !=
                std::string::npos);
        QVERIFY(log.find("#N#PRJ#Mail#Project started") == std::string::npos);
    }

private:
    // Saves a project under the program home's Projects folder, where the main window picks it up.
    // Call it before that window starts.
    void WriteProject(const std::string& name, bool differential = false) {
        CZkBkConfig config(m_dir->Path() + "/QuentoBackup.ini");
        config.Load();
        CBkProject project(m_dir->Path() + "/Projects/" + name);
        project.Description = "Project " + name;
        project.PrjType = differential ? projects::BackupType::Differential : projects::BackupType::Incremental;
        project.Actions.bOnErrorEMail = false;
        // Messages are on for both warnings and completion, so a run that ends with warnings
        // brings up a result window too.
        project.Actions.bOnWarningMsg = true;
        project.Actions.bOnCompleteMsg = true;
        QVERIFY2(project.Save(), project.GetError().Text().c_str());
    }

    // Declared before the guard, so it is destroyed after it, the same order as in cleanup().
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};

QB_QTEST_MAIN(TestMonitorStart)
#include "TestMonitorStart.moc"
