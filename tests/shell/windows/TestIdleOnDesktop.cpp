// The running program on a real X desktop with a tray host (tests/support/XDesktop.h): there the
// tray icon is a top-level widget of its own, which the offscreen platform never makes, and clicks
// reach the windows as the platform delivers them, a modal window blocking them.
// A program sitting in the tray with no window open is idle, so that a removal's "/QuitIfIdle" ends
// it; a box or a window a person has open keeps it busy.
// While a job of an archive window runs, its progress window is modal to that window only: the
// tray's menu opens, the log viewer's own close button closes it, and the tray's "Salir" quits the
// program as the launcher's "/Quit" does, the job asked to stop.

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/archives/ZipWorkerRecord.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CommandWord.h"
#include "shell/LogView.h"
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

// The tray icon's own window: on X11 a shown top-level widget that is neither a dialog nor a menu.
QWidget* TrayIconWindow(const QWidget* main) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != main && widget->isVisible() && !qobject_cast<QDialog*>(widget) && !qobject_cast<QMenu*>(widget))
            return widget;
    }
    return nullptr;
}

// A click as the platform delivers it to the widget's window: blocked there while a modal window
// blocks that window.
void ClickOn(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget->mapTo(window, at));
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

    void theTrayAndTheLogViewerStayUsableAndSalirQuits() {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kDesktopWaitMs);
        CQuentoMainDlg main;
        main.Start();
        QVERIFY(main.TrayIcon());
        QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow(&main), kDesktopWaitMs);
        QMenu* trayMenu = main.TrayIcon()->contextMenu();
        QVERIFY(trayMenu);

        // The archive window the job belongs to, and the job: it works until asked to stop.
        QDialog viewer;
        viewer.setWindowTitle(QStringLiteral("Visor"));
        viewer.resize(400, 300);
        viewer.show();
        engine::ZipWorkerRecord record(engine::ZipWindowKind::Viewer);
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        QTimer::singleShot(0, &viewer, [&] {
            restore::ZipProgressDialog progress(
                QStringLiteral("Probar"), record,
                [&record, started, stopped] {
                    *started = true;
                    while (!record.cancel)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    *stopped = true;
                    return 1;
                },
                &viewer);
            progress.exec();
        });

        bool menuOpened = false;
        bool viewerClosed = false;
        int step = 0;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            switch (step) {
            case 0:  // the job runs under its progress window: a right-click on the tray icon
                if (!*started || !qobject_cast<restore::ZipProgressDialog*>(modal) || !modal->isVisible())
                    return;
                ClickOn(TrayIconWindow(&main), Qt::RightButton, QPoint(4, 4));
                step = 1;
                return;
            case 1:  // its menu is up; the log viewer opens from it
                menuOpened = trayMenu->isVisible();
                trayMenu->hide();
                main.OnCommand(CQuentoMainDlg::kBackupLog);
                step = 2;
                return;
            case 2:  // the viewer's own close button
                if (!main.LogViewer() || !main.LogViewer()->isVisible() || !main.LogViewer()->windowHandle()->isExposed())
                    return;
                for (QPushButton* button : main.LogViewer()->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("&Cerrar"))
                        ClickOn(button, Qt::LeftButton, button->rect().center());
                step = 3;
                return;
            case 3:  // "Salir" from the tray's menu
                viewerClosed = !main.LogViewer() || !main.LogViewer()->isVisible();
                ClickOn(TrayIconWindow(&main), Qt::RightButton, QPoint(4, 4));
                step = 4;
                return;
            case 4:
                if (!trayMenu->isVisible()) {
                    QCoreApplication::exit(2);  // the tray's menu does not open: "Salir" is out of reach
                    return;
                }
                for (QAction* action : trayMenu->actions())
                    if (action->text() == QStringLiteral("Salir"))
                        ClickOn(trayMenu, Qt::LeftButton, trayMenu->actionGeometry(action).center());
                step = 5;
                return;
            default: return;
            }
        });
        driver.start(20);
        QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
        const int status = QCoreApplication::exec();
        driver.stop();
        QVERIFY2(menuOpened, "the tray's menu did not open while the job ran");
        QVERIFY2(viewerClosed, "the log viewer did not close while the job ran");
        QCOMPARE(status, 0);
        QVERIFY(record.cancel.load());
        QTRY_VERIFY(stopped->load());
        QVERIFY(!viewer.isVisible());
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
