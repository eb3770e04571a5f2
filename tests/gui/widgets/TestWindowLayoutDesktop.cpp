// The layout store on a real X desktop: a virtual X server with a reparenting window manager
// (tests/support/XDesktop.h), where a window's frame lies outside its client area and the frame's
// size is known only once the manager has framed the window. The frame a window is saved with must
// be the frame it comes back with, however often it is opened and closed.

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <optional>

#include "common/CIniFile.h"
#include "gui/widgets/WindowLayout.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

constexpr int kFrameWaitMs = 5000;

QString g_skipReason;

void StoreFrame(CIniFile& store, const char* section, const QRect& frame) {
    store.SetBool(section, "maximized", false);
    store.SetInt(section, "left", frame.left());
    store.SetInt(section, "top", frame.top());
    store.SetInt(section, "right", frame.left() + frame.width());
    store.SetInt(section, "bottom", frame.top() + frame.height());
}

QRect StoredFrame(CIniFile& store, const char* section) {
    QRect frame;
    gui::LoadWindowPlacement(frame, &store, section);
    return frame;
}

// A resizable top-level window as the program's windows are, shown and framed by the manager.
std::unique_ptr<QWidget> OpenWindow(CIniFile* store, const char* section, std::optional<QPoint> position = {},
                                    std::optional<QSize> size = {}) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Layout"));
    window->setMinimumSize(100, 80);
    gui::RestoreWindowPlacement(window.get(), store, section, position, size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

}  // namespace

class TestWindowLayoutDesktop : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (!g_skipReason.isEmpty())
            QSKIP(qPrintable(g_skipReason));
    }

    // Opened, saved, closed and opened again: the frame stays where it was stored, at its size.
    void FrameStaysPutOverOpenings() {
        testsupport::TempDir dir;
        CIniFile store(dir.Path() + "/QuentoBackup.sv", false);
        const QRect frame(200, 150, 770, 581);
        StoreFrame(store, "BkMonitor", frame);
        for (int opening = 1; opening <= 4; ++opening) {
            const std::unique_ptr<QWidget> window = OpenWindow(&store, "BkMonitor");
            QVERIFY(window);
            // The manager has framed it: its frame lies outside its client area.
            QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry() != window->geometry(), kFrameWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry(), frame, kFrameWaitMs);
            gui::SaveWindowPlacement(window.get(), &store, "BkMonitor");
            QCOMPARE(StoredFrame(store, "BkMonitor"), frame);
            window->close();
        }
    }

    // Where a window's frame goes: the stored one, the one moved back onto the screen, the default.
    void FramePlaced_data() {
        QTest::addColumn<std::optional<QRect>>("stored");
        QTest::addColumn<std::optional<QPoint>>("defaultPosition");
        QTest::addColumn<std::optional<QSize>>("defaultSize");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("stored") << std::optional<QRect>(QRect(40, 30, 500, 400)) << std::optional<QPoint>()
                                << std::optional<QSize>() << QRect(40, 30, 500, 400);
        // The top-left corner lay above and left of the screen: it comes to (10, 10), the far corner stays.
        QTest::newRow("corner off the screen")
            << std::optional<QRect>(QRect(-500, -300, 800, 700)) << std::optional<QPoint>()
            << std::optional<QSize>() << QRect(10, 10, 290, 390);
        QTest::newRow("corner off the screen, default position")
            << std::optional<QRect>(QRect(-500, -300, 800, 700)) << std::optional<QPoint>(QPoint(60, 50))
            << std::optional<QSize>() << QRect(60, 50, 240, 350);
        QTest::newRow("default position and size")
            << std::optional<QRect>() << std::optional<QPoint>(QPoint(120, 90)) << std::optional<QSize>(QSize(600, 450))
            << QRect(120, 90, 600, 450);
    }

    void FramePlaced() {
        QFETCH(std::optional<QRect>, stored);
        QFETCH(std::optional<QPoint>, defaultPosition);
        QFETCH(std::optional<QSize>, defaultSize);
        QFETCH(QRect, expected);
        testsupport::TempDir dir;
        CIniFile store(dir.Path() + "/QuentoBackup.sv", false);
        if (stored)
            StoreFrame(store, "Window", *stored);
        const std::unique_ptr<QWidget> window = OpenWindow(&store, "Window", defaultPosition, defaultSize);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry() != window->geometry(), kFrameWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry(), expected, kFrameWaitMs);
    }
};

int main(int argc, char** argv) {
    // The desktop comes before the application, which connects to it.
    testsupport::XDesktop desktop;
    desktop.UseForQt();
    if (!desktop.Started())
        g_skipReason = QStringLiteral("No X desktop to test on: ") + desktop.Failure();
    QApplication app(argc, argv);
    TestWindowLayoutDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestWindowLayoutDesktop.moc"
