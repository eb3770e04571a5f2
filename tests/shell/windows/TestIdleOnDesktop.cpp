// The running program's idle test on a real X desktop with a tray host (tests/support/XDesktop.h):
// there the tray icon is a top-level widget of its own, which the offscreen platform never makes.
// A program sitting in the tray with no window open is idle, so that a removal's "/QuitIfIdle" ends
// it; a box or a window a person has open keeps it busy.

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>
#include <memory>

#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CommandWord.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

namespace {

constexpr int kDesktopWaitMs = 20000;

QString g_skipReason;

QMessageBox* OpenMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

}  // namespace

class TestIdleOnDesktop : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!g_skipReason.isEmpty())
            QSKIP(qPrintable(g_skipReason));
        m_dir = std::make_unique<testsupport::TempDir>();
        m_env = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir->Path());
        // not a first start, which would open the quick start's page
        m_dir->WriteFile("backup.log", "");
    }
    void cleanup() {
        m_env.reset();
        m_dir.reset();
    }

    void theTrayIconIsNoOpenWindow() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kDesktopWaitMs);
        CQuentoMainDlg main;
        main.Start();
        QVERIFY(main.TrayIcon());
        // The icon is a shown top-level widget here: what made the program look busy.
        const auto trayIconShown = [&main] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::any_of(windows.cbegin(), windows.cend(),
                               [&main](const QWidget* window) { return window->isVisible() && window != &main; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(trayIconShown(), kDesktopWaitMs);
        QVERIFY(!main.Monitor());
        QVERIFY(main.IsIdle());

        // The monitor and the log viewer are the program's own faces: still idle.
        QVERIFY(main.OnCommandWord(shell::kShowMonitorWord));
        QTRY_VERIFY(main.Monitor() && main.Monitor()->isVisible());
        QVERIFY(main.IsIdle());

        // A box a person has to answer keeps it busy until it is answered.
        QVERIFY(!main.OnCommandWord("/NoSuchWord"));
        QTRY_VERIFY(OpenMessageBox());
        QVERIFY(!main.IsIdle());
        OpenMessageBox()->close();
        QTRY_VERIFY(!OpenMessageBox());
        QVERIFY(main.IsIdle());
        main.Shutdown();
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};

int main(int argc, char** argv) {
    // The desktop comes before the application, which connects to it.
    testsupport::XDesktop desktop(true);
    desktop.UseForQt();
    if (!desktop.Started())
        g_skipReason = QStringLiteral("No X desktop to test on: ") + desktop.Failure();
    QApplication app(argc, argv);
    TestIdleOnDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestIdleOnDesktop.moc"
