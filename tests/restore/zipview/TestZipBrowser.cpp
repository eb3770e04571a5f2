// The ZIP browser driven as a person would: its toolbar, its columns over a backup chain, and what
// it says of an archive that is no backup.
#include <QAction>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include <filesystem>

#include "restore/zipview/CZkBkZipBrowser.h"
#include "engine/archives/ZipBrowserOpenJob.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

// Runs browser windows against archives written under one temporary folder, and checks what a
// person would see: the legend action, the width of a column, the text of a failure message. Modal
// windows would hold a test up, so their answers are queued in ModalAnswers before the call that
// opens them. The home folder is redirected once, before the first test.
class TestZipBrowser : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the folder it points into still
    // exists.
    std::unique_ptr<testsupport::EnvGuard> m_home;

private slots:
    void initTestCase() {
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home");
        fs::create_directories(m_dir / "home");
    }

    void theLegendButtonIsOnTheToolbarAndOpensTheLegend() {
        CZkBkZipBrowser browser(nullptr, nullptr);
        browser.show();
        QAction* legend = browser.Action(restore::kCmdLegend);
        QVERIFY(legend);
        const QToolBar* bar = browser.findChild<QToolBar*>();
        QVERIFY(bar);
        QVERIFY(bar->actions().contains(legend));
        QCOMPARE(legend->iconText(), QStringLiteral("Leyenda"));
        ModalAnswers answers;
        // Queued before the trigger: the next line's check expects the legend to have been shown
        // and answered by the time trigger() returns.
        answers.Press(QStringLiteral("Cerrar"));
        legend->trigger();
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Leyenda")});
    }

    // Every archive name of a chain shows whole in the "Archive" column.
    void theArchiveColumnFitsTheChainsArchiveNames() {
        // Two archives hold three files, but a.txt is in both, so the browser lists two rows:
        // a.txt and b.txt.
        const std::vector<std::string> chain =
            ziptest::WriteChain(m_dir / "backup", {{{"a.txt", "first"}, {"b.txt", "first b"}}, {{"a.txt", "second"}}},
                                m_dir / "scratch", "Contabilidad_del_despacho");
        CZkBkZipBrowser browser(nullptr, nullptr);
        browser.show();
        QVERIFY(browser.OpenZip(chain.back()));
        const auto* model = browser.Model();
        QCOMPARE(model->rowCount(), 2);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, 8);
            // Makes sure column 8 still holds archive names; otherwise the width check could pass
            // on some other column.
            QVERIFY(cell.data().toString().endsWith(QStringLiteral(".zip")));
            // The size hint is the width the cell needs to show its text uncut.
            QVERIFY2(browser.List()->columnWidth(8) >= browser.List()->sizeHintForIndex(cell).width(),
                     qPrintable(cell.data().toString()));
        }
    }

    // The temporary file the list was to be read into is gone by the time the message is read.
    void anArchiveWithoutAFileListNamesTheArchive() {
        const std::string plain = m_dir / "plain.zip";
        ziptest::WriteOurArchive(plain, {{"x.txt", "x"}}, m_dir / "plain-src");
        CZkBkZipBrowser browser(nullptr, nullptr);
        ModalAnswers answers;
        answers.Press(QStringLiteral("OK"));
        QVERIFY(!browser.OpenZip(plain));
        // Both values go into one arg() call, so a percent sign in the path is not taken for a
        // placeholder.
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Can't extract file list \n[%1]\n%2")
                                                .arg(QString::fromStdString(plain), QString::fromUtf8(engine::kNoFileListText))});
    }
};

QB_QTEST_MAIN(TestZipBrowser)
#include "TestZipBrowser.moc"
