// The hidden main window's answers to a person: another plain start shows the monitor when there is
// no tray to turn to, the error count stays until the backup log is really shown, and the help
// commands open their pages.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include <string>
#include <vector>

#include "common/CZkErrorCounter.h"
#include "gui/widgets/HelpPages.h"
#include "projects/config/CZkBkConfig.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/OpenerStandIn.h"

namespace {

// Receives what the desktop is asked to open.
}  // namespace

class TestMainWindowCommands : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_env = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir->Path());
    }
    void cleanup() {
        // the openers started are done with: one still running at the end is left behind (a leak)
        QTRY_COMPARE(gui::OpenersRunning(), 0);
        m_env.reset();
        m_dir.reset();
    }

    void aPlainStartWithoutATrayOpensTheClosedMonitor() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        CQuentoMainDlg main;
        main.Start();
        // Without a tray the monitor opens at start; the user closes it.
        QTRY_VERIFY(main.Monitor() && main.Monitor()->isVisible());
        main.Monitor()->close();
        QTRY_VERIFY(main.Monitor() == nullptr);

        QVERIFY(main.OnCommandWord(""));
        QVERIFY(main.Monitor() && main.Monitor()->isVisible());
        main.Shutdown();
    }

    void theErrorCountStaysUntilTheLogIsShown() {
        {
            // Warn at every start.
            CZkBkConfig config(*m_dir / "QuentoBackup.ini");
            config.Load();
            config.iErrorMsg = projects::ErrorWarningMode::EveryStart;
            QVERIFY(config.Save());
            CZkErrorCounter errors;
            errors.Open(*m_dir / "error.log");
            errors.Add(2);
        }
        CQuentoMainDlg main;
        main.m_showLogView = nullptr;
        main.Start();
        QTRY_VERIFY(main.ErrorWarning() && main.ErrorWarning()->isVisible());
        QTRY_VERIFY(main.Monitor() && main.Monitor()->isVisible());

        // Without a log viewer neither "Si" nor a double-click on the error pane shows the log.
        main.ErrorWarning()->YesButton()->click();
        QTest::mouseDClick(main.Monitor()->ErrorPane(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(main.ErrorCounter().Get(), 2);

        std::vector<std::string> shown;
        main.m_showLogView = [&shown](const std::string& path, const platform::Time* start) {
            shown.push_back(path);
            QVERIFY(start != nullptr);
        };
        main.ErrorWarning()->YesButton()->click();
        QTRY_COMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0], *m_dir / "backup.log");
        QCOMPARE(main.ErrorCounter().Get(), 0);
        main.Shutdown();
    }

    // The first start opens the quick start's page; the monitor's help menu opens the index (F1) and
    // the quick start, each its own page.
    void helpCommandsOpenTheirPages() {
        testsupport::TempDir help;
        for (const char* page : {"index.html", "quick-start.html"})
            help.WriteFile(page, "<html><title>help</title></html>");
        gui::SetHelpFolder(QString::fromStdString(help.Path()));
        testsupport::OpenerStandIn opener;
        const auto opened = [&opener](const char* page) {
            const QStringList pages = opener.Opened();
            return !pages.isEmpty() && pages.last().endsWith(QLatin1Char('/') + QLatin1String(page));
        };

        CQuentoMainDlg main;
        main.Start();
        QTRY_VERIFY(main.Monitor() && main.Monitor()->isVisible());
        QTRY_VERIFY(opened("quick-start.html"));
        main.Monitor()->FindCommand(CZkBkMonitorDlg::kHelpIndex)->trigger();
        QTRY_VERIFY(opened("index.html"));
        QCOMPARE(main.Monitor()->FindCommand(CZkBkMonitorDlg::kHelpIndex)->shortcut(), QKeySequence(Qt::Key_F1));
        main.Monitor()->FindCommand(CZkBkMonitorDlg::kQuickStart)->trigger();
        QTRY_VERIFY(opened("quick-start.html"));
        QCOMPARE(opener.Opened().size(), 3);
        main.Shutdown();
        gui::SetHelpFolder({});
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};

QB_QTEST_MAIN(TestMainWindowCommands)
#include "TestMainWindowCommands.moc"
