// The archive properties: the sums of an archive's contents and of a project's archives checked
// against `7z l` and the files on disk, past 4 GiB and over several volumes, and the "Guardado"
// flag written to the archive index.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <filesystem>
#include <random>

#include "common/ScrambleKey.h"
#include "gui/widgets/CPercentProgressCtrl.h"
#include "gui/widgets/ControlId.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "engine/archives/ArchiveSums.h"
#include "restore/archives/CArchivePropDlg.h"
#include "restore/archives/CArchivePropFile.h"
#include "restore/archives/CArchivePropProject.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/restore/archives/LargeArchives.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Finds a control by its numeric id and type. TextOf relies on a null result when the page has no
// T with that id.
template <class T>
T* Control(QWidget* page, int id) {
    return windowtest::FindById<T>(page, id);
}

// Tries a label first and a line edit second, so a test needs only the id. A missing control gives
// a marker text that is not empty: the waits for a filled text then end at once, and the
// comparison after them fails with the id in its message.
QString TextOf(QWidget* page, int id) {
    if (auto* label = Control<QLabel>(page, id))
        return label->text();
    if (auto* edit = Control<QLineEdit>(page, id))
        return edit->text();
    return QStringLiteral("<no control %1>").arg(id);
}

// The exact byte count in a size text "1.5 MB (1 572 864 bytes)".
uint64_t BytesIn(const QString& text) {
    // Captures the digits and blanks inside the parentheses: "1.5 MB (1 572 864 bytes)" captures
    // "1 572 864", which becomes 1572864 once the blanks are removed.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(\(([\d ]+) bytes\))")).match(text);
    // A text without a byte count gives UINT64_MAX and not 0, because 0 is a real answer that
    // missingArchiveShowsNothingInside expects.
    return match.hasMatch() ? match.captured(1).remove(QLatin1Char(' ')).toULongLong() : UINT64_MAX;
}

// Adds the file at the path itself and then the volumes numbered from 1 up to the first number
// that does not exist. For an archive in one file the loop ends at once.
uint64_t FilesOnDisk(const std::string& path) {
    uint64_t total = fs::file_size(path);
    for (uint32_t n = 1; fs::exists(platform::ArchiveSplitVolumePath(path, n)); ++n)
        total += fs::file_size(platform::ArchiveSplitVolumePath(path, n));
    return total;
}

// A fixed seed gives the same bytes on every run. Random bytes hardly deflate, which is what makes
// the archive in initTestCase big enough to need several volumes.
std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(random());
    return text;
}

}  // namespace

// Checks the property pages against independent figures: 7z for what is inside an archive, file
// sizes for what is on disk. The slots share one index and its two archives, and the saved flags
// one slot changes stay changed for the next. Qt runs the slots in the order they are declared, so
// moving one can change the flags it starts from.
class TestArchiveProperties : public QObject {
    Q_OBJECT
private:
    // Must stay declared before m_home, whose initializer reads its path. Members are built in
    // this order and destroyed in reverse.
    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_home{"QUENTOBACKUP_HOME", m_dir.Path()};
    std::unique_ptr<CZkBkConfig> m_config;
    // Built on the raw pointer of m_config, so it is declared after it and destroyed before it.
    std::unique_ptr<CBkArchiveIndex> m_index;
    std::string m_split;   // an archive in volumes
    std::string m_huge;    // an archive past 4 GiB
    std::string m_folder;  // the project's folder in the backup folder

    // Looks the project up anew at each call. The slots use the result without a null check
    // because initTestCase verifies it, and Qt skips the test functions when initTestCase fails.
    std::shared_ptr<CBkProjectArchives> Group() { return m_index->GetProject("Proj", false); }

    static CArchivePropFile* FilePage(CArchivePropDlg& dialog) {
        return qobject_cast<CArchivePropFile*>(dialog.Pages().at(0));
    }

private slots:
    void initTestCase() {
        QVERIFY(ScrambleKey::Load(m_dir.Path()));
        m_folder = m_dir / "Backup/Proj/";
        fs::create_directories(m_folder);
        m_split = m_folder + "Proj_m12-01-2026_10#00#00.zip";
        // The two noise files alone hold 500000 bytes, more than three times 131072 (393216), so
        // they cannot fit in two volumes of 128 KiB. The 400000 equal letters shrink to almost
        // nothing and keep the packed share well below 100 percent.
        ziptest::WriteOurArchive(m_split,
                                 {{"noise-a.bin", Noise(300000, 1)},
                                  {"text.txt", std::string(400000, 'x')},
                                  {"noise-b.bin", Noise(200000, 2)}},
                                 m_dir / "src", "", platform::ArchiveEncryption::none,
                                 platform::ArchiveCompression::deflate, 128 * 1024);
        QVERIFY(fs::exists(platform::ArchiveSplitVolumePath(m_split, 2)));
        m_huge = m_folder + "Proj_m12-02-2026_10#00#00.zip";
        // 5 shifted by 30 is 5368709120, above the 4294967296 that 32 bits can count. The ULL
        // suffix is needed because the shift would overflow an int.
        QVERIFY(testsupport::WriteSparseZip64(m_huge, 5ULL << 30));
        m_config = std::make_unique<CZkBkConfig>(m_dir / "QuentoBackup.ini");
        m_config->BackupFolder = m_dir / "Backup/";
        m_index = std::make_unique<CBkArchiveIndex>(m_config.get());
        m_index->Load();
        // Both archives must be on disk before this scan, since the later slots look them up in
        // the group it fills.
        m_index->Refresh(0, true);
        QVERIFY(Group());
        // The scan lists the split volumes too; the properties count each archive once.
        QCOMPARE(engine::WholeArchives(*Group()).size(), size_t(2));
    }

    // An archive's page agrees with 7z and with the files on disk, over volumes and past 4 GiB.
    void fileSums_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("split into volumes") << QStringLiteral("split");
        QTest::newRow("past 4 GiB") << QStringLiteral("huge");
    }
    void fileSums() {
        QFETCH(QString, which);
        const std::string path = which == QLatin1String("split") ? m_split : m_huge;
        const std::optional<testsupport::SevenZipTotals> seven = testsupport::SevenZipList(path);
        QVERIFY2(seven, "7z could not list the archive");
        const auto archive = Group()->FindArchive(path);
        QVERIFY(archive);
        CArchivePropDlg dialog(archive, nullptr);
        CArchivePropFile* page = FilePage(dialog);
        QVERIFY(page);
        // The sums come from a worker while the event loop runs, so the test polls until the
        // worker is done and the count is shown. The long limit leaves time for the large archive.
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsWorking() && !TextOf(page, 1218).isEmpty(), 60000);
        QCOMPARE(BytesIn(TextOf(page, 1009)), FilesOnDisk(path));
        QCOMPARE(BytesIn(TextOf(page, 1214)), seven->size);
        QCOMPARE(TextOf(page, 1218), QStringLiteral("%1 Files").arg(seven->files));
        // Whole-number division cuts the fraction: 501000 packed bytes of 900000 give 55, not 56.
        // The content must not be empty, or this would divide by zero.
        QCOMPARE(Control<CPercentProgressCtrl>(page, 1005)->value(), static_cast<int>(seven->packed * 100 / seven->size));
        QCOMPARE(TextOf(page, 1208), QString::fromStdString(fs::path(path).filename().string()));
        QCOMPARE(TextOf(page, 1140), QStringLiteral("Proj"));
        QCOMPARE(TextOf(page, 1211), QString::fromStdString(m_folder));
        dialog.reject();
    }

    // An archive the program writes holds folder entries: "Contiene:" counts its files, as 7z does,
    // and names its folders apart.
    void folderEntriesAreCountedApartFromFiles() {
        // Lies outside the project's folder and gets a record made by hand, so the shared group
        // keeps its two archives.
        const std::string path = m_dir / "Other_m12-04-2026_10#00#00.zip";
        ziptest::WriteOurArchive(path,
                                 {{"docs/", "", true}, {"docs/a.txt", "alpha"}, {"docs/sub/", "", true},
                                  {"docs/sub/b.txt", "beta"}, {"docs/empty/", "", true}, {"c.txt", "gamma"}},
                                 m_dir / "folders-src");
        const std::optional<testsupport::SevenZipTotals> seven = testsupport::SevenZipList(path);
        QVERIFY2(seven, "7z could not list the archive");
        // Checks 7z's own figures first: the six entries are three folders and three files, so the
        // page has to read "3 Files, 3 carpeta(s)".
        QCOMPARE(seven->files, uint64_t(3));
        QCOMPARE(seven->folders, uint64_t(3));
        auto archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, path);
        CArchivePropDlg dialog(archive, nullptr);
        CArchivePropFile* page = FilePage(dialog);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsWorking() && !TextOf(page, 1218).isEmpty(), 60000);
        QCOMPARE(TextOf(page, 1218), QStringLiteral("%1 Files, %2 carpeta(s)").arg(seven->files).arg(seven->folders));
        dialog.reject();
    }

    // The record names a file that was never written. The page still has to finish its work and
    // show a count instead of staying empty.
    void missingArchiveShowsNothingInside() {
        auto missing = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr,
                                                          m_dir / "Proj_m12-03-2026_10#00#00.zip");
        CArchivePropDlg dialog(missing, nullptr);
        CArchivePropFile* page = FilePage(dialog);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsWorking() && !TextOf(page, 1218).isEmpty(), 60000);
        QCOMPARE(TextOf(page, 1218), QStringLiteral("0 Files"));
        QCOMPARE(BytesIn(TextOf(page, 1214)), uint64_t(0));
        // With a size of 0 there is no ratio to work out, and the page is expected to show 100.
        QCOMPARE(Control<CPercentProgressCtrl>(page, 1005)->value(), 100);
    }

    // The project's page adds up every volume of every archive, and the unsaved ones apart.
    void projectSums() {
        const auto split = Group()->FindArchive(m_split);
        // Only this archive is made unsaved; the other must still count as saved, as the scan left
        // it. After projectSavedFlag, whose last row leaves both unsaved, the "1 archives" below
        // would no longer hold.
        split->SetSaved(false);
        CArchivePropDlg dialog(Group(), nullptr);
        auto* page = qobject_cast<CArchivePropProject*>(dialog.Pages().at(0));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsWorking() && !TextOf(page, 1217).isEmpty(), 60000);
        const uint64_t total = FilesOnDisk(m_split) + FilesOnDisk(m_huge);
        QVERIFY(total > (5ULL << 30));
        QCOMPARE(BytesIn(TextOf(page, 1009)), total);
        // Only the start is compared, because the size follows in the parentheses. The count is 2
        // although the split archive has several files.
        QVERIFY2(TextOf(page, 1217).startsWith(QStringLiteral("2 archives (")), qPrintable(TextOf(page, 1217)));
        QVERIFY2(TextOf(page, 1219).startsWith(QStringLiteral("1 archives (")), qPrintable(TextOf(page, 1219)));
        QCOMPARE(TextOf(page, 1208), QStringLiteral("Proj"));
        QCOMPARE(TextOf(page, 1211), QString::fromStdString(m_dir / "Backup/"));
        QVERIFY(!Control<QCheckBox>(page, 1212)->isChecked());
        dialog.reject();
        QVERIFY(!dialog.IsChanged());
    }

    // "Guardado" on the project page marks every archive once confirmed, and writes BkFiles.lst.
    void projectSavedFlag_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Si") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
    }
    void projectSavedFlag() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        // Each row starts with both archives unsaved, in memory and in the file. Without the Save,
        // the "No" row would still find the flags that the "Si" row wrote.
        Group()->SetAllSaved(false);
        QVERIFY(m_index->Save());
        testsupport::BoxAnswers boxes;
        // The answer is set up before accept(), which opens the question and does not go on until
        // it is answered.
        boxes.Then(static_cast<QMessageBox::StandardButton>(answer));
        CArchivePropDlg dialog(Group(), nullptr);
        Control<QCheckBox>(dialog.Pages().at(0), 1212)->setChecked(true);
        dialog.accept();
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Mark ALL archives as SAVED?")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Holds for "No" as well: the dialog reports a change although the flags stay as they
        // were.
        QVERIFY(dialog.IsChanged());
        QCOMPARE(!Group()->HasUnsaved(), saved);
        // What BkFiles.lst says: a new index read from it lists unsaved archives only.
        CBkArchiveIndex reread(m_config.get());
        reread.Load();
        QCOMPARE(reread.GetUnsavedArchives().empty(), saved);
    }

    void fileSavedFlag() {
        // The "No" row before this left both archives unsaved in the file as well. Finding exactly
        // one unsaved in the reread index therefore shows that accept() wrote both the cleared
        // flag and the other archive's saved one.
        Group()->SetAllSaved(true);
        const auto archive = Group()->FindArchive(m_huge);
        CArchivePropDlg dialog(archive, nullptr);
        Control<QCheckBox>(dialog.Pages().at(0), 1212)->setChecked(false);
        dialog.accept();
        QVERIFY(dialog.IsChanged());
        QVERIFY(!archive->IsSaved());
        CBkArchiveIndex reread(m_config.get());
        reread.Load();
        QCOMPARE(reread.GetUnsavedArchives().size(), size_t(1));
    }

    void otherItemsHaveNoPage() {
        CArchivePropDlg dialog(QStringLiteral("Property: Projects"), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Property: Projects"));
        QVERIFY(dialog.Pages().empty());
        // Asks isHidden and not isVisible, because the dialog is never shown and isVisible would
        // be false for each of its controls.
        QVERIFY(!Control<QLabel>(&dialog, 1215)->isHidden());
    }

    // Closing while a worker sums leaves the page at once; the worker ends on its own.
    void closingStopsTheWorker() {
        // The dialog is rejected right after it is built, while the sums may still be running. It
        // lives until the end of the slot, so the page can still be asked whether its worker has
        // ended.
        CArchivePropDlg dialog(Group(), nullptr);
        dialog.reject();
        auto* page = qobject_cast<CArchivePropProject*>(dialog.Pages().at(0));
        QTRY_VERIFY(!page->IsWorking());
    }
};

QB_QTEST_MAIN(TestArchiveProperties)
#include "TestArchiveProperties.moc"
