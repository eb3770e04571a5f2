// The archive windows opened where a shown one is, on a real X desktop (tests/support/XDesktop.h:
// Xvfb and openbox): the viewer the browser opens over itself ("Abrir en el visor"), a browser
// opened over a viewer of its size, a second viewer from the place the first one was stored at.
// Each steps aside so that both are seen. Here the manager frames a window only once it shows, and
// the window is then placed again for its frame: the step must outlast that placement, which the
// offscreen platform (no frames) never makes.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

#include "common/CIniFile.h"
#include "gui/widgets/WindowLayout.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

using OpenZipWindow = std::function<QWidget*(QWidget* owner)>;
Q_DECLARE_METATYPE(OpenZipWindow)

namespace {

constexpr int kFrameWaitMs = 10000;
QString g_placementSkipReason;

// Shown, framed by the manager, and no longer placed again for its frame (the placement's short
// while is over): where it stays.
bool ShownAndSettled(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    return QTest::qWaitFor(
        [window] {
            return window->frameGeometry() != window->geometry() &&
                   window->findChildren<QObject*>(QStringLiteral("qbFramePlacer")).isEmpty();
        },
        kFrameWaitMs);
}

}  // namespace

class TestZipWindowPlacementDesktop : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_home{"QUENTOBACKUP_HOME", m_dir.Path()};

private slots:
    void init() {
        if (!g_placementSkipReason.isEmpty()) QSKIP(qPrintable(g_placementSkipReason));
    }

    void stepsAsideFromTheWindowInItsPlace_data() {
        QTest::addColumn<OpenZipWindow>("first");
        QTest::addColumn<OpenZipWindow>("second");
        QTest::addColumn<bool>("storedPlace");
        const OpenZipWindow viewer = [](QWidget* owner) -> QWidget* { return new CZkBkZipViewer(owner); };
        const OpenZipWindow browser = [](QWidget* owner) -> QWidget* { return new CZkBkZipBrowser(nullptr, owner); };
        QTest::newRow("viewer over the browser it came from") << browser << viewer << false;
        QTest::newRow("browser over a viewer of its size") << viewer << browser << false;
        QTest::newRow("second viewer from the first one's stored place") << viewer << viewer << true;
    }
    void stepsAsideFromTheWindowInItsPlace() {
        QFETCH(OpenZipWindow, first);
        QFETCH(OpenZipWindow, second);
        QFETCH(bool, storedPlace);
        CIniFile store(m_dir / "QuentoBackup.sv", false);
        if (storedPlace) {
            // as the archive manager opens two viewers: both read the place the last one left
            store.SetBool("BkZipViewer", "maximized", false);
            store.SetInt("BkZipViewer", "left", 150);
            store.SetInt("BkZipViewer", "top", 120);
            store.SetInt("BkZipViewer", "right", 150 + 800);
            store.SetInt("BkZipViewer", "bottom", 120 + 500);
        }
        gui::SetAppSettings(&store);
        // The program's hidden main window owns both; each opens over the window the person works in.
        QWidget hiddenOwner;
        const std::unique_ptr<QWidget> under(first(&hiddenOwner));
        QVERIFY(ShownAndSettled(under.get()));
        under->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(under.get()));
        const std::unique_ptr<QWidget> over(second(&hiddenOwner));
        QVERIFY(ShownAndSettled(over.get()));
        gui::SetAppSettings(nullptr);

        const QPoint apart = over->frameGeometry().topLeft() - under->frameGeometry().topLeft();
        QVERIFY2(std::abs(apart.x()) >= 16 && std::abs(apart.y()) >= 16,
                 qPrintable(QStringLiteral("%1,%2 apart (under at %3,%4)")
                                .arg(apart.x())
                                .arg(apart.y())
                                .arg(under->frameGeometry().x())
                                .arg(under->frameGeometry().y())));
        QCOMPARE(over->frameGeometry().size(), under->frameGeometry().size());
        QVERIFY(over->screen()->availableGeometry().contains(over->frameGeometry()));
        over->close();
        under->close();
    }
};

int main(int argc, char** argv) {
    // The desktop comes before the application, which connects to it.
    testsupport::XDesktop desktop;
    desktop.UseForQt();
    if (!desktop.Started()) g_placementSkipReason = QStringLiteral("No X desktop to test on: ") + desktop.Failure();
    QApplication app(argc, argv);
    TestZipWindowPlacementDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZipWindowPlacementDesktop.moc"
