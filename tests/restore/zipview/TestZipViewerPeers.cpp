// The ZIP viewer on archives made by Python's zipfile (label interop): names that would land
// outside the target are refused one by one through the window, the rest is extracted.
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>

#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordModel.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

class TestZipViewerPeers : public QObject {
    Q_OBJECT
private slots:
    // Runs one extraction of six entries, four with names that lead out of the target, and checks
    // both the windows shown and the files left on disk.
    void hostileNamesAreRefusedEachWithAQuestionAndTheRestIsExtracted() {
        testsupport::TempDir dir;
        testsupport::EnvGuard home("QUENTOBACKUP_HOME", dir / "home");
        fs::create_directories(dir / "home");
        const std::string archive = dir / "hostile.zip";
        // The script text is unescaped twice, by C++ and then by Python, so four backslashes here
        // end up as one in the entry name.
        QCOMPARE(ziptest::PythonZip(archive,
                                    "for n in ['good1.txt', '../evil1.txt', '/tmp/qb-evil2.txt', '..\\\\evil3.txt',\n"
                                    "          'sub/../../evil4.txt', 'sub/good2.txt']:\n"
                                    "    i = zipfile.ZipInfo(n)\n"
                                    "    if '\\\\' in n: i.create_system = 0  # made on DOS: '\\' parts its name\n"
                                    "    z.writestr(i, 'payload of ' + n)"),
                 0);
        CZkBkZipViewer viewer(nullptr);
        viewer.show();
        QVERIFY(viewer.OpenZip(archive));
        // The hostile names are listed too; refusal comes only at extraction.
        QCOMPARE(viewer.Model()->rowCount(), 6);

        // Two levels deep, so that '../evil1.txt' and 'sub/../../evil4.txt' would both land in
        // dir/target, still inside the temporary directory searched below. The closing slash lets
        // file names be appended directly.
        const std::string target = dir / "target/inner/";
        ModalAnswers answers;
        // Answers are queued before OnExtract because its windows open while that call runs.
        answers.Then([target](QWidget* window) {
            window->findChild<QLineEdit*>()->setText(QString::fromStdString(target));
            // The button is found by its label; if none matched, the choice would silently stay as
            // it was.
            for (QRadioButton* radio : window->findChildren<QRadioButton*>())
                if (radio->text() == QStringLiteral("Todos los Archivos")) radio->setChecked(true);
            ModalAnswers::Click(window, QStringLiteral("OK"));
        });
        answers.Press(QStringLiteral("Si"));  // create the target
        for (int i = 0; i < 4; ++i) answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        // One options window, one question about the target, four refusals and the closing count:
        // 1 + 1 + 4 + 1 = 7.
        QCOMPARE(answers.texts.size(), 7);
        for (int i = 2; i < 6; ++i) QVERIFY2(answers.texts[i].startsWith(QStringLiteral("Can't extract file \n[")), qPrintable(answers.texts[i]));
        QCOMPARE(answers.texts.last(), QStringLiteral("2 files was extracted."));
        QVERIFY(fs::exists(target + "good1.txt"));
        QVERIFY(fs::exists(target + "sub/good2.txt"));
        for (const auto& item : fs::recursive_directory_iterator(dir.Path()))
            QVERIFY2(item.path().filename().string().find("evil") == std::string::npos, item.path().c_str());
        // An absolute name would land outside the temporary directory, where the search above
        // can't see it.
        QVERIFY(!fs::exists("/tmp/qb-evil2.txt"));
    }
};

QB_QTEST_MAIN(TestZipViewerPeers)
#include "TestZipViewerPeers.moc"
