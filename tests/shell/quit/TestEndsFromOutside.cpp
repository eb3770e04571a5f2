// The program's end from outside its windows while a job works: the display lost (the X server
// killed, as a remote session is cut) or SIGTERM, during a restore in the restore window and during
// an extract in the ZIP viewer. The program ends as a quit ends it: the job is asked to stop and
// waited for, its log lines and the program's "Fin del programa" are written, and the process ends
// without a crash (a lost display ended it from Xlib's or Qt's exit() while the job still ran, its
// static objects destroyed under the job; SIGTERM ended it without a line). What the job wrote
// before it stopped is whole. The instance is qb_instance_at_work on an X desktop of its own.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <signal.h>

#include <filesystem>
#include <string>

#include "shell/QuitRoutes.h"
#include "tests/shell/quit/RestoreUnderWay.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

namespace {

// The backup before a restore, under the sanitizers on a loaded machine.
constexpr int kUnderWayWaitMs = 600000;
// The program's end: the job's stop, well within the launcher's wait.
constexpr int kEndWaitMs = 180000;

}  // namespace

class TestEndsFromOutside : public QObject {
    Q_OBJECT
private slots:
    void endsAsAQuitWithItsLogLines_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("displayLost");
        QTest::newRow("display lost during a restore") << QStringLiteral("restore") << true;
        QTest::newRow("display lost during an extract") << QStringLiteral("extract") << true;
        QTest::newRow("SIGTERM during a restore") << QStringLiteral("restore") << false;
        QTest::newRow("SIGTERM during an extract") << QStringLiteral("extract") << false;
    }

    void endsAsAQuitWithItsLogLines() {
        QFETCH(QString, job);
        QFETCH(bool, displayLost);
        testsupport::XDesktop desktop;
        if (!desktop.Started())
            QSKIP(qPrintable(QStringLiteral("No X desktop to test on: ") + desktop.Failure()));
        testsupport::TempDir dir;
        QProcess instance;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), desktop.Display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        instance.setProcessEnvironment(environment);
        instance.start(QStringLiteral(QB_INSTANCE_AT_WORK), {job, QString::fromStdString(dir.Path())});
        QVERIFY(instance.waitForStarted());
        QDeadlineTimer underWay(kUnderWayWaitMs);
        while (!instance.canReadLine() && instance.state() == QProcess::Running && !underWay.hasExpired())
            instance.waitForReadyRead(100);
        QCOMPARE(QString::fromUtf8(instance.readLine()).trimmed(), QStringLiteral("under way"));

        if (displayLost)
            desktop.KillServer();
        else
            ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
        QVERIFY(instance.waitForFinished(kEndWaitMs));
        const QString said = QString::fromLocal8Bit(instance.readAllStandardError());
        QVERIFY2(instance.exitStatus() == QProcess::NormalExit, qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Sanitizer")) && !said.contains(QStringLiteral("runtime error")) &&
                     !said.contains(QStringLiteral("malloc")),
                 qPrintable(said));
        QCOMPARE(instance.exitCode(), displayLost ? shell::QuitRoutes::kExitDisplayLost : 0);

        // The job's lines and the program's end are in the log.
        const std::string log = quittest::ReadAll(dir / "home/backup.log");
        QVERIFY2(log.find("Fin del programa - Registro de Copias de Seguridad cerrado") != std::string::npos, log.c_str());
        if (job == QStringLiteral("restore")) {
            QVERIFY2(log.find("] iniciada") != std::string::npos, log.c_str());
            QVERIFY2(log.find("Restauración cancelada") != std::string::npos, log.c_str());
        }
        // What the job wrote before it stopped is whole, and it had not written everything.
        const int written = quittest::CountWholeFiles(dir / (job == QStringLiteral("restore") ? "restored" : "extracted"));
        QVERIFY(written >= 0);
        QVERIFY(written < 20 * 100);
    }
};

QB_QTEST_MAIN(TestEndsFromOutside)
#include "TestEndsFromOutside.moc"
