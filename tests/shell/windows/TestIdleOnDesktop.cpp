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

// The tray icon's own window: on X11 a shown top-level widget that is neither a dialog, a menu nor
// the icon's tool tip (which a slow machine may show while the pointer rests on the icon).
QWidget* TrayIconWindow(const QWidget* main) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != main && widget->isVisible() && !qobject_cast<QDialog*>(widget) &&
            !qobject_cast<QMenu*>(widget) && widget->windowType() != Qt::ToolTip)
            return widget;
    }
    return nullptr;
}

// The tray icon a person can click: embedded in the tray and shown there.
QWidget* ShownTrayIcon(const QWidget* main) {
    QWidget* icon = TrayIconWindow(main);
    return icon && icon->windowHandle() && icon->windowHandle()->isExposed() ? icon : nullptr;
}

// A click as the platform delivers it to the widget's window: blocked there while a modal window
// blocks that window. The click may delete the widget and its window (a close button's window
// deletes itself on close, and the click's own event processing runs the deletion): nothing of
// them is touched after it.
void ClickOn(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QWidget* window = widget->window();
    const QPoint where = widget->mapTo(window, at);
    QTest::mouseClick(window->windowHandle(), button, {}, where);
}

void RightClickOn(QWidget* trayIcon) { ClickOn(trayIcon, Qt::RightButton, trayIcon->rect().center()); }

QPushButton* ButtonNamed(const QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QAction* ActionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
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

        // Each step waits for the state the last one brought about, however long the machine
        // takes, and acts once; an action that may delete a window is the step's last touch of it.
        bool menuOpened = false;
        int menuShown = 0;  // how often the menu showed and hid, told when it is not seen open
        int menuHidden = 0;
        connect(trayMenu, &QMenu::aboutToShow, this, [&menuShown] { ++menuShown; });
        connect(trayMenu, &QMenu::aboutToHide, this, [&menuHidden] { ++menuHidden; });
        // A menu can close as it opens on a busy desktop (the window manager activates the progress
        // window late): a person right-clicks again, and so does the driver, a few times at most.
        int menuHiddenAtClick = 0;
        int rightClicks = 0;
        const auto menuClosedBeforeSeen = [&] { return menuHidden > menuHiddenAtClick && rightClicks < 5; };
        bool viewerClosed = false;
        int step = 0;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            switch (step) {
            case 0:  // the job runs under its progress window: a right-click on the tray icon
                if (!*started || !qobject_cast<restore::ZipProgressDialog*>(modal) || !modal->isVisible() ||
                    !ShownTrayIcon(&main))
                    return;
                menuHiddenAtClick = menuHidden;
                ++rightClicks;
                RightClickOn(ShownTrayIcon(&main));
                step = 1;
                return;
            case 1:  // its menu is up; the log viewer opens from it
                if (!trayMenu->isVisible()) {
                    if (menuClosedBeforeSeen())
                        step = 0;
                    return;
                }
                menuOpened = true;
                trayMenu->hide();
                main.OnCommand(CQuentoMainDlg::kBackupLog);
                step = 2;
                return;
            case 2:  // the viewer's own close button, which deletes the viewer
                if (!main.LogViewer() || !main.LogViewer()->isVisible() || !main.LogViewer()->windowHandle()->isExposed())
                    return;
                if (QPushButton* close = ButtonNamed(main.LogViewer(), QStringLiteral("&Cerrar"))) {
                    step = 3;
                    ClickOn(close, Qt::LeftButton, close->rect().center());
                }
                return;
            case 3:  // the viewer gone, "Salir" from the tray's menu
                if (main.LogViewer() || !ShownTrayIcon(&main))
                    return;
                viewerClosed = true;
                step = 4;
                menuHiddenAtClick = menuHidden;
                ++rightClicks;
                RightClickOn(ShownTrayIcon(&main));
                return;
            case 4:
                if (!trayMenu->isVisible()) {
                    if (menuClosedBeforeSeen())
                        step = 3;
                    return;
                }
                if (QAction* quit = ActionNamed(trayMenu, QStringLiteral("Salir"))) {
                    step = 5;
                    ClickOn(trayMenu, Qt::LeftButton, trayMenu->actionGeometry(quit).center());
                }
                return;
            default: return;
            }
        });
        driver.start(20);
        QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
        const int status = QCoreApplication::exec();
        driver.stop();
        QVERIFY2(menuOpened, qPrintable(QStringLiteral("the tray's menu was not seen open while the job ran "
                                                       "(shown %1 times, hidden %2 times, %3 right-clicks)")
                                            .arg(menuShown)
                                            .arg(menuHidden)
                                            .arg(rightClicks)));
        QVERIFY2(viewerClosed, "the log viewer did not close while the job ran");
        QVERIFY2(step == 5, "the tray's menu did not open again: \"Salir\" was out of reach");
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
