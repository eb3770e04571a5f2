// The ZIP browser asked to open what it cannot show (label interop: a plain archive made by
// Python's zipfile): the chain it showed stays as it was, and a plain archive is offered to the
// ZIP viewer.
#include <QApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "restore/zipview/ZipRowSelection.h"
#include "engine/archives/ZipBrowserOpenJob.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const QString kViewerButton = QStringLiteral("Abrir en el visor");

// What a person sees of a browser: its title, its rows in their order with every cell, the rows
// chosen, the sort and the two status panes.
struct Shown {
    QString title;
    QStringList cells;
    std::vector<uint32_t> chosen;
    int sortKey = 0;
    bool ascending = true;
    QString selectionPane;
    QString totalsPane;

    explicit Shown(const CZkBkZipBrowser& browser)
        : title(browser.windowTitle()),
          chosen(browser.List()->Selection()->ChosenRecords()),
          sortKey(static_cast<int>(browser.Sort().Key())),
          ascending(browser.Sort().Ascending()),
          selectionPane(browser.StatusText(0)),
          totalsPane(browser.StatusText(1)) {
        const restore::ZipRecordModel* model = browser.Model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
    }
    bool operator==(const Shown&) const = default;
};

// Presses "Abrir en el visor" when the box has it, else OK: true when it had it.
bool PressViewerButton(QWidget* box) {
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (button->text() == kViewerButton) {
            button->click();
            return true;
        }
    }
    ModalAnswers::Click(box, QStringLiteral("OK"));
    return false;
}

QList<CZkBkZipViewer*> Viewers() {
    QList<CZkBkZipViewer*> viewers;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<CZkBkZipViewer*>(window)) viewers << viewer;
    return viewers;
}

}  // namespace

class TestZipBrowserFailedOpen : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_home;
    std::vector<std::string> m_chain;
    std::string m_plain;

    // A browser over the chain, sorted by name downwards, with two rows chosen.
    void ShowChain(CZkBkZipBrowser& browser) {
        browser.show();
        QVERIFY(browser.OpenZip(m_chain.back()));
        QCOMPARE(browser.Model()->rowCount(), 3);
        browser.SortBy(engine::ZipSortKey::Name);
        browser.SortBy(engine::ZipSortKey::Name);
        QVERIFY(!browser.Sort().Ascending());
        const restore::ZipRecordModel* model = browser.Model();
        QItemSelectionModel* selection = browser.List()->selectionModel();
        for (const int row : {0, 2})
            selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(browser.List()->Selection()->ChosenRecords().size(), size_t{2});
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home");
        fs::create_directories(m_dir / "home");
        m_chain = ziptest::WriteChain(m_dir / "backup",
                                      {{{"a.txt", "first a"}, {"b.txt", "first b"}, {"c.txt", "first c"}},
                                       {{"b.txt", "second b"}}},
                                      m_dir / "scratch");
        m_plain = m_dir / "other/plain.zip";
        fs::create_directories(m_dir / "other");
        QCOMPARE(ziptest::PythonZip(m_plain, "z.writestr('notes.txt', 'a plain archive')\n"
                                             "z.writestr('sub/more.txt', 'more')"),
                 0);
        std::ofstream(m_dir / "other/damaged.zip") << "PK\x03\x04 no archive follows";
    }

    // A plain archive, one that is gone and one that is no archive: each is told, the chain shown
    // before stays with its rows, their order, the rows chosen and the title, and Test still
    // reads it. Only the plain archive, which the viewer shows, is offered to it.
    void aFailedOpenLeavesTheChainShown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("viewerOffered");
        QTest::newRow("plain") << QStringLiteral("plain.zip")
                               << QStringLiteral("Can't extract file list \n[%1]\n%2")
                                      .arg(QString::fromStdString(m_plain), QString::fromUtf8(engine::kNoFileListText))
                               << true;
        QTest::newRow("missing") << QStringLiteral("gone.zip")
                                 << QStringLiteral("Archive load - file not found [gone.zip]") << false;
        QTest::newRow("damaged") << QStringLiteral("damaged.zip")
                                 << QStringLiteral("Archive open - bad file format [damaged.zip]") << false;
    }
    void aFailedOpenLeavesTheChainShown() {
        QFETCH(QString, name);
        QFETCH(QString, told);
        QFETCH(bool, viewerOffered);
        CZkBkZipBrowser browser(nullptr, nullptr);
        ShowChain(browser);
        if (QTest::currentTestFailed()) return;
        const Shown before(browser);

        ModalAnswers answers;
        bool offered = false;
        answers.Then([&offered](QWidget* box) {
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                offered = offered || button->text() == kViewerButton;
            ModalAnswers::Click(box, QStringLiteral("OK"));
        });
        QVERIFY(!browser.OpenZip(m_dir / ("other/" + name.toStdString())));
        QCOMPARE(answers.texts, QStringList{told});
        QCOMPARE(offered, viewerOffered);
        QVERIFY(Viewers().isEmpty());
        QVERIFY(Shown(browser) == before);

        // The chain is still read from its archives.
        answers.Press(QStringLiteral("OK"));
        browser.OnTest();
        QCOMPARE(answers.texts.last(), QStringLiteral("Test de Archivo- OK"));
    }

    // "Abrir en el visor" opens the plain archive in a viewer of its own, beside the browser and
    // owned by the browser's owner, as the archive manager opens one.
    void thePlainArchiveIsOpenedInTheViewerOnRequest() {
        QWidget owner;
        CZkBkZipBrowser* browser = OpenZipBrowser(m_chain.back(), nullptr, &owner);
        QCOMPARE(browser->Model()->rowCount(), 3);
        const Shown before(*browser);
        ModalAnswers answers;
        bool offered = false;
        answers.Then([&offered](QWidget* box) { offered = PressViewerButton(box); });
        QVERIFY(!browser->OpenZip(m_plain));
        QVERIFY(answers.Done());
        QVERIFY(offered);
        const QList<CZkBkZipViewer*> viewers = Viewers();
        QCOMPARE(viewers.size(), 1);
        CZkBkZipViewer* viewer = viewers.front();
        QCOMPARE(viewer->parentWidget(), &owner);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->Record().ArchivePath(), m_plain);
        QCOMPARE(viewer->Model()->rowCount(), 2);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Zip archive view - plain.zip"));
        QVERIFY(Shown(*browser) == before);
        viewer->close();
        browser->close();
        QTRY_VERIFY(Viewers().isEmpty());
    }
};

QB_QTEST_MAIN(TestZipBrowserFailedOpen)
#include "TestZipBrowserFailedOpen.moc"
