// The help opener: the page of a context from the help folder, the index for a context without
// one, and what a person is told when there is no help or no browser.

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "gui/widgets/HelpPages.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/OpenerStandIn.h"

Q_DECLARE_METATYPE(testsupport::OpenerStandIn::Kind)

namespace {

QList<QMessageBox*> ShownBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

void CloseBoxes() {
    for (QMessageBox* box : ShownBoxes())
        box->close();
    QApplication::processEvents();
}

void WritePage(const std::string& folder, const char* file) {
    QFile page(QString::fromStdString(folder) + '/' + file);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>help</body></html>");
}

}  // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // the openers started are done with: one still running at the end is left behind (a leak)
        QTRY_COMPARE(gui::OpenersRunning(), 0);
        gui::SetHelpFolder({});
        CloseBoxes();
    }

    // Each context with a page has a file of its own; any other number opens the index.
    void contextsMapToPages() {
        QSet<QString> files;
        for (const gui::HelpPage& page : gui::HelpPages()) {
            QCOMPARE(gui::HelpPageFile(page.context), QString::fromLatin1(page.file));
            files.insert(page.file);
        }
        QCOMPARE(files.size(), static_cast<qsizetype>(gui::HelpPages().size()));
        QCOMPARE(gui::HelpPages().front().context, gui::kHelpIndex);
        QCOMPARE(gui::HelpPageFile(gui::kHelpDialogBase + 239), QStringLiteral("index.html"));
        QCOMPARE(gui::HelpPageFile(-1), QStringLiteral("index.html"));
        QVERIFY(gui::HelpFolder().endsWith(QStringLiteral("/../share/quentobackup/help/")));
    }

    void opensTheContextsPageOrTheIndex() {
        testsupport::TempDir help;
        WritePage(help.Path(), "index.html");
        WritePage(help.Path(), "zip-viewer.html");
        gui::SetHelpFolder(QString::fromStdString(help.Path()));
        testsupport::OpenerStandIn opener;

        QVERIFY(gui::ShowHelp(gui::kHelpZipViewer, nullptr));
        // Its page is not there (not yet written): the index instead, no complaint.
        QVERIFY(gui::ShowHelp(gui::kHelpRestore, nullptr));
        QVERIFY(gui::ShowHelp(12345, nullptr));
        QVERIFY(gui::OpenHelpPage(gui::kHelpQuickStart));

        const QString folder = QString::fromStdString(help.Path()) + '/';
        // the four openers run at once: their records come in any order
        const auto opened = [&opener] {
            QStringList pages = opener.Opened();
            pages.sort();
            return pages;
        };
        QTRY_COMPARE(opened(), QStringList({folder + "index.html", folder + "index.html", folder + "index.html",
                                            folder + "zip-viewer.html"}));
        QTest::qWait(50);
        QVERIFY(ShownBoxes().isEmpty());
    }

    // A folder without even the index: the first request says so (without a path), later ones say
    // nothing, and the quiet opener never shows a box.
    void missingHelpIsToldOnce() {
        testsupport::TempDir empty;
        gui::SetHelpFolder(QString::fromStdString(empty.Path()));
        testsupport::OpenerStandIn opener;

        QVERIFY(!gui::OpenHelpPage(gui::kHelpQuickStart));
        QVERIFY(ShownBoxes().isEmpty());
        QVERIFY(!gui::ShowHelp(gui::kHelpIndex, nullptr));
        QTRY_COMPARE(ShownBoxes().size(), 1);
        QVERIFY(!ShownBoxes().front()->text().contains(QLatin1Char('/')));
        QVERIFY(!gui::ShowHelp(gui::kHelpIndex, nullptr));
        QVERIFY(!gui::ShowHelp(gui::kHelpZipBrowser, nullptr));
        QTest::qWait(50);
        QCOMPARE(ShownBoxes().size(), 1);
        QVERIFY(opener.Opened().isEmpty());
    }

    // The page is there but no browser can be started for it (no opener, or one that ends with a
    // failure, as xdg-open does when no browser takes the page): that is said, with the page, not
    // "not installed"; the quiet opener says nothing.
    void noBrowserIsTold_data() {
        QTest::addColumn<testsupport::OpenerStandIn::Kind>("kind");
        QTest::newRow("no opener") << testsupport::OpenerStandIn::Kind::Missing;
        QTest::newRow("the opener finds no browser") << testsupport::OpenerStandIn::Kind::Fails;
    }
    void noBrowserIsTold() {
        QFETCH(testsupport::OpenerStandIn::Kind, kind);
        testsupport::TempDir help;
        WritePage(help.Path(), "index.html");
        gui::SetHelpFolder(QString::fromStdString(help.Path()));
        testsupport::OpenerStandIn opener(kind);
        gui::OpenHelpPage(gui::kHelpIndex);
        QTest::qWait(200);
        QVERIFY(ShownBoxes().isEmpty());
        gui::ShowHelp(gui::kHelpIndex, nullptr);
        QTRY_COMPARE(ShownBoxes().size(), 1);
        QVERIFY(ShownBoxes().front()->text().contains(QStringLiteral("index.html")));
    }

    // A window's help: F1 in it and its "Ayuda" button open its page.
    void windowHelpByKeyAndButton() {
        testsupport::TempDir help;
        WritePage(help.Path(), "index.html");
        WritePage(help.Path(), "restore.html");
        gui::SetHelpFolder(QString::fromStdString(help.Path()));
        testsupport::OpenerStandIn opener;
        QWidget window;
        QPushButton* button = gui::AddWindowHelp(&window, gui::kHelpRestore);
        QCOMPARE(button->text(), QStringLiteral("Ayuda"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        const QString page = QString::fromStdString(help.Path()) + "/restore.html";
        QTRY_COMPARE(opener.Opened(), QStringList({page}));
        button->click();
        QTRY_COMPARE(opener.Opened(), QStringList({page, page}));
    }
};

QB_QTEST_MAIN(TestHelpPages)
#include "TestHelpPages.moc"
