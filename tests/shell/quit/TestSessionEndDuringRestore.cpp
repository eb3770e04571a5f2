// The end of the desktop session while the restore window brings back many files: the session
// manager's "save yourself" (shut-down) and "die" reach the program through Qt's session management,
// as a log-out or a shut-down of the desktop sends them, and the program ends as the launcher's
// "/Quit" ends it: every window closes, the restore stops, and every file it left is whole. Qt's own
// answer to the "die" closed the windows and gave up at the restore window while its restore
// stopped, and the program ran on.
// A program of its own: its X desktop and its session manager (qb_session_manager, XSMP through
// libSM) are started before the application, which registers with the manager as it is made.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <string>

#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/InstanceChannel.h"
#include "shell/QuitRoutes.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/shell/quit/RestoreUnderWay.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

namespace {

constexpr int kSessionFolders = 20;
constexpr int kSessionFilesPerFolder = 100;
// Long enough that a lost end (a program that runs on) is told apart from a slow machine.
constexpr int kSessionEndWaitMs = 120000;

QString g_skipReason;
QProcess* g_manager = nullptr;
QStringList g_managerSaid;

// The session manager's next line, within the wait; empty when none came.
QString ManagerLine(int waitMs = 30000) {
    QDeadlineTimer deadline(waitMs);
    while (!g_manager->canReadLine()) {
        if (deadline.hasExpired() || !g_manager->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return QString();
    }
    const QString line = QString::fromUtf8(g_manager->readLine()).trimmed();
    g_managerSaid << line;
    return line;
}

}  // namespace

class TestSessionEndDuringRestore : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!g_skipReason.isEmpty())
            QSKIP(qPrintable(g_skipReason));
    }

    void theSessionsEndEndsTheProgramWhileTheRestoreWindowRuns() {
        QCOMPARE(ManagerLine(), QStringLiteral("registered"));
        testsupport::TempDir dir;
        testsupport::EnvGuard env;
        quittest::RestoreUnderWay restore(dir.Path(), env, kSessionFolders, kSessionFilesPerFolder);

        // The running instance, as the program's start makes it, with its routes to the quit.
        CQuentoMainDlg* window = nullptr;
        shell::InstanceServer server([&window](const std::string& word) {
            return window && window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        });
        QVERIFY(server.TakeInstanceLock());
        CQuentoMainDlg main;
        window = &main;
        main.Start([&server] { server.Listen(); });
        std::unique_ptr<shell::QuitRoutes> routes = CQuentoBackupApp::RouteQuits(main, server);
        QVERIFY(restore.BackUp(main));

        // The reads after the first two hundred are slow (a restore of a minute at least): the
        // restore is still at work when the session's end comes.
        restore.Start(main, 200, {}, std::chrono::milliseconds(30), [] {
            // The manager was started before the application: its pipe is written at once.
            g_manager->write("end\n");
            g_manager->waitForBytesWritten(5000);
        });
        bool lost = false;
        QTimer::singleShot(kSessionEndWaitMs, [&lost] {
            lost = true;
            QCoreApplication::exit(1);
        });
        const int status = QCoreApplication::exec();
        restore.Stop();
        QVERIFY2(restore.CameUnderWay(), "the session ended before the restore ran");
        if (lost) {
            while (!ManagerLine(100).isEmpty()) {
            }
        }
        QVERIFY2(!lost, qPrintable(QStringLiteral("the session's end was lost: the program still runs; the session manager said: ") +
                                   g_managerSaid.join(QStringLiteral(", "))));
        QCOMPARE(status, 0);
        QVERIFY(!main.Monitor() || !main.Monitor()->isVisible());
        QVERIFY(!windowtest::ShownWindow<CZkBkDiskRead>());
        CQuentoBackupApp::EndInstance(main, server);
        window = nullptr;
        routes.reset();

        // The program saved and was told to die, as the manager saw it.
        QCOMPARE(ManagerLine(), QStringLiteral("saved 1"));
        QCOMPARE(ManagerLine(), QStringLiteral("die"));
        // What the restore brought back before it stopped is whole; nothing half-written is left.
        const int restored = quittest::CountWholeFiles(restore.Into());
        QVERIFY(restored >= 0);
        QVERIFY(restored < restore.FileCount());
    }
};

int main(int argc, char** argv) {
    // The desktop and the session manager come before the application, which connects to both.
    testsupport::XDesktop desktop;
    desktop.UseForQt();
    QProcess manager;
    g_manager = &manager;
    if (!desktop.Started()) {
        g_skipReason = QStringLiteral("No X desktop to test on: ") + desktop.Failure();
    } else {
        manager.start(QStringLiteral(QB_SESSION_MANAGER), {});
        const QString address = manager.waitForStarted() ? ManagerLine() : QString();
        if (!address.startsWith(QStringLiteral("SESSION_MANAGER=")))
            g_skipReason = QStringLiteral("The session manager did not start: ") +
                           QString::fromLocal8Bit(manager.readAllStandardError());
        else
            qputenv("SESSION_MANAGER", address.mid(16).toLocal8Bit());
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        TestSessionEndDuringRestore test;
        status = QTest::qExec(&test, argc, argv);
    }
    manager.closeWriteChannel();
    if (!manager.waitForFinished(5000))
        manager.kill();
    return status;
}

#include "TestSessionEndDuringRestore.moc"
