// Where the ZIP viewer and browser open without a stored placement: over the window they were
// opened from (their owner, or the active window when the owner is the program's hidden main
// window), not where the window manager would drop them.
#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>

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
};

QB_QTEST_MAIN(TestZipWindowPlacement)
#include "TestZipWindowPlacement.moc"
