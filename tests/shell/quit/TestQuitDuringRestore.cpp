// The launcher's "/Quit" while the restore window brings back many files: the program ends at once
// (every window closes, the restore stops), the launcher says it ended, and every file the restore
// left is whole.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <optional>
#include <string>

#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CommandWord.h"
#include "shell/InstanceChannel.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/shell/quit/RestoreUnderWay.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 250;
constexpr int kLauncherWaitMs = 600000;

}  // namespace

class TestQuitDuringRestore : public QObject {
    Q_OBJECT
private slots:
    void theLaunchersQuitEndsTheProgramWhileTheRestoreWindowRuns() {
        testsupport::TempDir dir;
        testsupport::EnvGuard env;
        quittest::RestoreUnderWay restore(dir.Path(), env, kFolders, kFilesPerFolder);

        // The running instance, as the program's start makes it.
        CQuentoMainDlg* window = nullptr;
        std::optional<bool> restoringAtTheQuit;
        std::atomic<bool> quitCame{false};
        shell::InstanceServer server([&](const std::string& word) {
            if (word == shell::kQuitWord) {
                quitCame = true;
                const CZkBkDiskRead* shown = windowtest::ShownWindow<CZkBkDiskRead>();
                restoringAtTheQuit = shown && shown->IsRunning();
            }
            return window && window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        });
        QVERIFY(server.TakeInstanceLock());
        CQuentoMainDlg main;
        window = &main;
        main.Start([&server] { server.Listen(); });
        QVERIFY(restore.BackUp(main));

        // However fast the machine, the restore is still at work when the launcher's word comes:
        // after its first two hundred reads of the archive, its reads wait for the word (a minute
        // at most), as a slow disk would hold them. A quit from a terminal while files are being
        // brought back.
        QProcess launcher;
        restore.Start(main, 200, [&quitCame] { return quitCame.load(); }, {}, [&launcher] {
            launcher.setProgram(QStringLiteral(QB_PROGRAM));
            launcher.setArguments({QStringLiteral("/Quit")});
            launcher.start();
        });
        // A quit that is lost leaves the program running: the test ends it after a while.
        bool lost = false;
        QTimer::singleShot(120000, [&lost] {
            lost = true;
            QCoreApplication::exit(1);
        });
        const int status = QCoreApplication::exec();
        restore.Stop();
        QVERIFY2(restoringAtTheQuit.has_value(), "the quit never came");
        QVERIFY2(*restoringAtTheQuit, "the restore was not running when the quit came: more files are needed");
        QVERIFY2(!lost, "the quit was lost: the program still runs");
        QCOMPARE(status, 0);
        QVERIFY(!main.Monitor() || !main.Monitor()->isVisible());
        QVERIFY(!windowtest::ShownWindow<CZkBkDiskRead>());
        CQuentoBackupApp::EndInstance(main, server);
        window = nullptr;

        QVERIFY(launcher.waitForFinished(kLauncherWaitMs));
        const QString said = QString::fromUtf8(launcher.readAllStandardError());
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY2(!said.contains(QString::fromUtf8("no terminó")), qPrintable(said));

        // What the restore brought back before it stopped is whole; nothing half-written is left.
        const int restored = quittest::CountWholeFiles(restore.Into());
        QVERIFY(restored >= 0);
        QVERIFY(restored < restore.FileCount());
    }
};

QB_QTEST_MAIN(TestQuitDuringRestore)
#include "TestQuitDuringRestore.moc"
