// The ZIP viewer driven as a person would: open, sort, select, extract through the dialogs, view
// and open files with the desktop, test; archives made by our archive layer.
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "common/CIniFile.h"
#include "gui/widgets/WindowLayout.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordModel.h"
#include "tests/platform/zip/SparseZip64.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/restore/zipwork/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using restore::ZipSortKey;

namespace {

QStringList Column(const CZkBkZipViewer& viewer, int column) {
    QStringList texts;
    const auto* model = viewer.Model();
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

void SelectRow(CZkBkZipViewer& viewer, const QString& name) {
    viewer.List()->clearSelection();
    const auto* model = viewer.Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == name) viewer.List()->selectRow(row);
}

// Fills the extract dialog and presses OK.
ModalAnswers::Answer FillExtract(const std::string& folder, bool all) {
    return [folder, all](QWidget* window) {
        window->findChild<QLineEdit*>()->setText(QString::fromStdString(folder));
        for (QRadioButton* radio : window->findChildren<QRadioButton*>())
            if (radio->text() == (all ? QStringLiteral("Todos los Archivos") : QStringLiteral("Archivos Seleccionados")))
                radio->setChecked(true);
        ModalAnswers::Click(window, QStringLiteral("OK"));
    };
}

}  // namespace

class TestZipViewer : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_home;
    std::vector<std::string> m_opened;

    std::string Archive(const std::string& name, const std::vector<ziptest::Entry>& entries,
                        platform::ArchiveCompression method = platform::ArchiveCompression::deflate) {
        const std::string path = m_dir / name;
        ziptest::WriteOurArchive(path, entries, m_dir / ("src-" + name), "", platform::ArchiveEncryption::none, method);
        return path;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home");
        fs::create_directories(m_dir / "home");
        restore::ZipWindow::SetDesktopOpener([this](const std::string& file) {
            m_opened.push_back(file);
            return true;
        });
    }
    void cleanupTestCase() { restore::ZipWindow::SetDesktopOpener(nullptr); }

    void opensListsAndSaysTheTotals() {
        CZkBkZipViewer viewer(nullptr);
        viewer.show();
        QVERIFY(viewer.OpenZip(Archive("a.zip", {{"docs/", "", true}, {"docs/b.txt", "bbb"}, {"a.txt", "a"},
                                                 {"c.dat", std::string(2048, 'c')}})));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view - a.zip"));
        QCOMPARE(viewer.Model()->rowCount(), 4);
        QCOMPARE(Column(viewer, 6), (QStringList{"docs/", "docs/", "", ""}));
        QCOMPARE(Column(viewer, 1).last(), QStringLiteral("2 048"));
        QCOMPARE(Column(viewer, 4).last(), QStringLiteral("File 'dat'"));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 4 files, ")));
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 0 files")));
        viewer.SelectAll();
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 4 files")));
        viewer.InvertSelection();
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 0 files")));
        QCOMPARE(viewer.minimumSize(), QSize(350, 250));

        viewer.CloseZipFile();
        QCOMPARE(viewer.Model()->rowCount(), 0);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view"));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 0 files")));
    }

    // Sizes past 4 GiB (a sparse Zip64 archive, no disk space) are shown whole, not cut to 32 bits.
    void aZip64ArchivePast4GiBShowsItsSizes() {
        QVERIFY(ziptest::WriteSparseZip64(m_dir / "zip64.zip", "past-4-GiB.txt", "beyond"));
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(m_dir / "zip64.zip"));
        QCOMPARE(Column(viewer, 0), (QStringList{"zeros.bin", "past-4-GiB.txt"}));
        QCOMPARE(Column(viewer, 1), (QStringList{"4 400 000 000", "6"}));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 2 files, ")));
    }

    void aFileThatIsNoArchiveSaysSoAndLeavesNothingLoaded() {
        std::ofstream(m_dir / "junk.zip") << "no archive here, only text";
        CZkBkZipViewer viewer(nullptr);
        ModalAnswers answers;
        answers.Press(QStringLiteral("OK"));
        QVERIFY(!viewer.OpenZip(m_dir / "junk.zip"));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Archive open - bad file format [junk.zip]")});
        QVERIFY(!viewer.Record().loaded);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view"));
    }

    void headerClicksAndSortCommandsOrderTheRows() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("s.zip", {{"b.txt", "22"}, {"a.txt", "1"}, {"c.txt", "333"}})));
        QHeaderView* header = viewer.List()->horizontalHeader();
        emit header->sectionClicked(0);
        QCOMPARE(Column(viewer, 0), (QStringList{"a.txt", "b.txt", "c.txt"}));
        emit header->sectionClicked(0);
        QCOMPARE(Column(viewer, 0), (QStringList{"c.txt", "b.txt", "a.txt"}));
        emit header->sectionClicked(1);
        QCOMPARE(Column(viewer, 0), (QStringList{"a.txt", "b.txt", "c.txt"}));
        viewer.SortBy(ZipSortKey::Size);
        viewer.SortUnsorted();
        // archive order, descending
        QCOMPARE(Column(viewer, 0), (QStringList{"c.txt", "a.txt", "b.txt"}));
        emit header->sectionClicked(3);
        QCOMPARE(viewer.Sort().Key(), ZipSortKey::Date);
        QVERIFY(!viewer.Sort().Ascending());
    }

    void contextMenuGreysFileCommandsOnAnEmptyList() {
        CZkBkZipViewer viewer(nullptr);
        QMenu* menu = viewer.BuildContextMenu();
        for (const int id : {restore::kCmdOpenFile, restore::kCmdProperties, restore::kCmdView, restore::kCmdExtract})
            QVERIFY(!viewer.Action(id)->isEnabled());
        QVERIFY(viewer.Action(restore::kCmdSelectAll)->isEnabled());
        QVERIFY(viewer.Action(restore::kCmdUnsorted)->isChecked());
        delete menu;
        // the menu gives them back when it goes
        QVERIFY(viewer.Action(restore::kCmdView)->isEnabled());
    }

    void extractCreatesTheTargetAndCountsTheFiles() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("e.zip", {{"docs/", "", true}, {"docs/b.txt", "bbb"}, {"a.txt", "a"}})));
        const std::string target = m_dir / "new/target/";
        ModalAnswers answers;
        answers.Then(FillExtract(target, true));
        answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        QCOMPARE(answers.texts.mid(1), (QStringList{QStringLiteral("Target folder [%1]\nis not exists. Create it?").arg(QString::fromStdString(target)),
                                                     QStringLiteral("3 files was extracted.")}));
        QCOMPARE(testsupport::ReadWholeFile(target + "docs/b.txt"), std::string("bbb"));
        QCOMPARE(viewer.Record().options.path, target);

        // The selected rows only, and none selected.
        SelectRow(viewer, QStringLiteral("a.txt"));
        answers.Then(FillExtract(m_dir / "one", false));
        answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(fs::exists(m_dir / "one/a.txt"));
        QVERIFY(!fs::exists(m_dir / "one/docs"));
        viewer.List()->clearSelection();
        answers.Then(FillExtract(m_dir / "one", false));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QCOMPARE(answers.texts.last(), QStringLiteral("No files selected!"));
    }

    void openRefusesProgramsScriptsAndLaunchersAndOpensTheRest() {
        // A file that is executable only by its mode.
        fs::create_directories(m_dir / "src-run");
        const std::string program = m_dir / "src-run/tool";
        std::ofstream(program) << "plain words";
        fs::permissions(program, fs::perms::owner_all);
        const std::string path = m_dir / "run.zip";
        {
            platform::ArchiveObject archive;
            archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
            archive.ArchiveAddFile(program, "bin/tool");
            archive.ArchiveClose();
        }
        CZkBkZipViewer viewer(nullptr);
        ModalAnswers answers;
        QVERIFY(viewer.OpenZip(path));
        m_opened.clear();
        SelectRow(viewer, QStringLiteral("tool"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnOpenFile();
        QVERIFY(m_opened.empty());
        const std::string mixed = Archive("mixed.zip", {{"run.sh", "#!/bin/sh\necho hi\n"},
                                                        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"},
                                                        {"page.py", "print('hi')\n"},
                                                        {"notes.txt", "just notes"},
                                                        {"bin/tool", "\x7f" "ELF rest"}});
        QVERIFY(viewer.OpenZip(mixed));
        for (const QString& name : {QStringLiteral("run.sh"), QStringLiteral("app.desktop"), QStringLiteral("page.py"),
                                    QStringLiteral("tool")}) {
            m_opened.clear();
            SelectRow(viewer, name);
            answers.Press(QStringLiteral("OK"));
            viewer.OnOpenFile();
            QVERIFY2(m_opened.empty(), qPrintable(name));
            QVERIFY2(answers.texts.last().startsWith(QStringLiteral("Can't open file [") + name + QStringLiteral("].\nIt is")),
                     qPrintable(answers.texts.last()));
        }
        m_opened.clear();
        SelectRow(viewer, QStringLiteral("notes.txt"));
        viewer.OnOpenFile();
        QCOMPARE(m_opened.size(), size_t(1));
        QCOMPARE(testsupport::ReadWholeFile(m_opened[0]), std::string("just notes"));
        QCOMPARE(fs::path(m_opened[0]).parent_path().string(), viewer.ViewFolders().back());
    }

    void viewShowsTheFileExtractedNowAndTheFolderGoesWithTheWindow() {
        auto* viewer = new CZkBkZipViewer(nullptr);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        QVERIFY(viewer->OpenZip(Archive("v1.zip", {{"same.txt", "first archive"}, {"page.html", "<b>x</b>"}})));
        m_opened.clear();
        SelectRow(*viewer, QStringLiteral("same.txt"));
        viewer->OnView();
        QVERIFY(viewer->OpenZip(Archive("v2.zip", {{"same.txt", "second archive"}})));
        SelectRow(*viewer, QStringLiteral("same.txt"));
        viewer->OnView();
        QCOMPARE(m_opened.size(), size_t(2));
        QVERIFY(m_opened[0] != m_opened[1]);
        QCOMPARE(testsupport::ReadWholeFile(m_opened[1]), std::string("second archive"));
        QVERIFY(viewer->OpenZip(m_dir / "v1.zip"));
        SelectRow(*viewer, QStringLiteral("page.html"));
        viewer->OnView();
        // shown as text
        QCOMPARE(QString::fromStdString(m_opened.back()).right(13), QStringLiteral("page.html.txt"));
        const std::vector<std::string> folders = viewer->ViewFolders();
        QCOMPARE(folders.size(), size_t(3));
        viewer->close();
        for (const std::string& folder : folders) QVERIFY2(!fs::exists(folder), folder.c_str());
    }

    void testSaysErrorsAfterADamagedEntry() {
        const std::string path = Archive("t.zip", {{"a.txt", "healthy"}, {"b.txt", "to be damaged"}},
                                         platform::ArchiveCompression::store);
        std::string bytes = testsupport::ReadWholeFile(path);
        bytes.replace(bytes.find("to be damaged"), 2, "TO");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(path));
        ModalAnswers answers;
        answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnTest();
        QCOMPARE(answers.texts, (QStringList{QStringLiteral("Bad CRC in file \n[b.txt]\nContinue?"),
                                             QStringLiteral("Archive tested - Errors")}));
    }

    void layoutAndExtractOptionsComeBackFromTheStore() {
        CIniFile store(m_dir / "home/QuentoBackup.sv");
        gui::SetAppSettings(&store);
        {
            CZkBkZipViewer viewer(nullptr);
            QCOMPARE(viewer.Record().options.mode, 1);
            QVERIFY(viewer.Record().options.overwrite);
            QVERIFY(!viewer.Record().options.extractNew);
            QVERIFY(viewer.Record().options.folders);
            viewer.Record().options = {"/somewhere/", 0, false, true, false};
            viewer.show();
            viewer.List()->setColumnWidth(0, 222);
            viewer.close();
        }
        QCOMPARE(store.ReadEntry("BkZipViewer_Options", "ExtractPath"), std::string("/somewhere/"));
        CZkBkZipViewer again(nullptr);
        QCOMPARE(again.Record().options.path, std::string("/somewhere/"));
        QCOMPARE(again.Record().options.mode, 0);
        QVERIFY(!again.Record().options.overwrite);
        QVERIFY(again.Record().options.extractNew);
        QCOMPARE(again.List()->columnWidth(0), 222);
        gui::SetAppSettings(nullptr);
    }
};

QB_QTEST_MAIN(TestZipViewer)
#include "TestZipViewer.moc"
