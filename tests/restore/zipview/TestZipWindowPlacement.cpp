// Where the ZIP viewer and browser open without a stored placement: over the window they were
// opened from (their owner, or the active window when the owner is the program's hidden main
// window), not where the window manager would drop them.
#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

Q_DECLARE_METATYPE(std::function<QWidget*(QWidget*)>)

class TestZipWindowPlacement : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home"); }

    void opensOverTheWindowItCameFrom_data() {
        using Open = std::function<QWidget*(QWidget*)>;
        QTest::addColumn<Open>("open");
        QTest::addColumn<bool>("ownerShown");
        const Open viewer = [](QWidget* owner) -> QWidget* { return new CZkBkZipViewer(owner); };
        const Open browser = [](QWidget* owner) -> QWidget* { return new CZkBkZipBrowser(nullptr, owner); };
        QTest::newRow("viewer over its owner") << viewer << true;
        QTest::newRow("viewer from a hidden owner") << viewer << false;
        QTest::newRow("browser over its owner") << browser << true;
        QTest::newRow("browser from a hidden owner") << browser << false;
    }
    void opensOverTheWindowItCameFrom() {
        QFETCH(std::function<QWidget*(QWidget*)>, open);
        QFETCH(bool, ownerShown);
        // The window a person works in, on the second screen (tests/fixtures/widgets/two-screens.json).
        QWidget from;
        from.setGeometry(1400, 300, 700, 500);
        from.show();
        QVERIFY(QTest::qWaitForWindowActive(&from));
        QWidget hiddenOwner;
        std::unique_ptr<QWidget> window(open(ownerShown ? &from : &hiddenOwner));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QPoint centre = window->frameGeometry().center();
        const QPoint expected = from.frameGeometry().center();
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("centre %1,%2, expected %3,%4")
                                .arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));
        window->close();
    }

    // A window that would open exactly on top of a shown one (the viewer the browser opens, of the
    // browser's size, over it; a second viewer the archive manager opens where the first one is)
    // steps a title bar's height aside (down and right where the screen has room), so that both are
    // seen, and stays on the screen.
    void stepsAsideFromAWindowInTheSameSpot_data() {
        QTest::addColumn<bool>("sameSizeOpener");
        QTest::newRow("viewer over a browser of its size") << true;
        QTest::newRow("second viewer where the first one is") << false;
    }
    void stepsAsideFromAWindowInTheSameSpot() {
        QFETCH(bool, sameSizeOpener);
        QWidget from;
        from.setGeometry(sameSizeOpener ? QRect(1400, 300, 900, 520) : QRect(1400, 300, 700, 500));
        from.show();
        QVERIFY(QTest::qWaitForWindowActive(&from));
        std::vector<std::unique_ptr<QWidget>> shown;
        if (sameSizeOpener) {
            shown.push_back(std::make_unique<CZkBkZipBrowser>(nullptr, &from));
        } else {
            shown.push_back(std::make_unique<CZkBkZipViewer>(&from));
            shown.back()->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown.back().get()));
            shown.push_back(std::make_unique<CZkBkZipViewer>(&from));
        }
        QWidget* window = shown.back().get();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QWidget* under = sameSizeOpener ? &from : shown.front().get();
        const QPoint apart = window->frameGeometry().topLeft() - under->frameGeometry().topLeft();
        QVERIFY2(std::abs(apart.x()) >= 16 && std::abs(apart.y()) >= 16,
                 qPrintable(QStringLiteral("%1,%2 apart").arg(apart.x()).arg(apart.y())));
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        for (auto& each : shown) each->close();
    }
};

QB_QTEST_MAIN(TestZipWindowPlacement)
#include "TestZipWindowPlacement.moc"
