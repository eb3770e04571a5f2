// The ZIP viewer driven as a person would: open, sort, select, extract through the dialogs, view
// and open files with the desktop, test; archives made by our archive layer.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "common/CIniFile.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "restore/zipview/CZkBkZipExtractDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"
#include "restore/zipview/ZipRowSelection.h"
#include "tests/platform/zip/SparseZip64.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::ZipSortKey;

namespace {

// The texts come from the model row by row, so they stand in the order the list shows at that
// moment. The sort tests call this before and after a command and compare whole columns.
QStringList Column(const CZkBkZipViewer& viewer, int column) {
    QStringList texts;
    const auto* model = viewer.Model();
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

// Rows are matched by the text shown in column 0, not by the entry's name in the archive: the
// folder "docs/" is found as "docs" and "bin/tool" as "tool". The old choice is cleared first, so
// a name that is not in the list leaves no row chosen, and the caller's next check has to notice
// it.
void SelectRow(CZkBkZipViewer& viewer, const QString& name) {
    viewer.List()->clearSelection();
    const auto* model = viewer.Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == name) viewer.List()->selectRow(row);
}

// Fills the extract dialog and presses OK.
ModalAnswers::Answer FillExtract(const std::string& folder, bool all, bool folders = true, bool overwrite = true) {
    // Everything is captured by value, because the answer runs later, when the dialog opens inside
    // OnExtract, and the arguments given here may be temporaries that are gone by then.
    return [folder, all, folders, overwrite](QWidget* window) {
        window->findChild<QLineEdit*>()->setText(QString::fromStdString(folder));
        for (QRadioButton* radio : window->findChildren<QRadioButton*>())
            if (radio->text() == (all ? QStringLiteral("Todos los Archivos") : QStringLiteral("Archivos Seleccionados")))
                radio->setChecked(true);
        // Both boxes are set on or off explicitly, so the outcome does not depend on the state the
        // dialog opens with, which can come from an earlier extraction's options.
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
            if (box->text() == QStringLiteral("Extraer con carpetas")) box->setChecked(folders);
            if (box->text() == QStringLiteral("Sobreescribir archivos existentes")) box->setChecked(overwrite);
        }
        // OK comes after all the fields, since the click hands the dialog's values to the
        // extraction.
        ModalAnswers::Click(window, QStringLiteral("OK"));
    };
}

// Extracts every file into `folder`, which is not there yet: "Si" to make it, OK to the end box.
// The texts of the boxes shown are in `answers`.
void ExtractAllIntoNewFolder(CZkBkZipViewer& viewer, ModalAnswers& answers, const std::string& folder) {
    // The answers are queued before OnExtract, which goes through its whole run of boxes before it
    // returns, and in the order the boxes come: the dialog, the question, the last box. When the
    // folder cannot be made, the final OK goes to the box that says so, as no end box comes then.
    answers.Then(FillExtract(folder, true));
    answers.Press(QStringLiteral("Si"));
    answers.Press(QStringLiteral("OK"));
    viewer.OnExtract();
}

// The list rows drawn as chosen.
std::vector<int> ChosenRows(const CZkBkZipViewer& viewer) {
    // The rows are walked from the top, so the result is in ascending order: front() is the
    // topmost chosen row, and the vector can be compared directly with another sorted list of
    // rows.
    std::vector<int> rows;
    for (int row = 0; row < viewer.Model()->rowCount(); ++row)
        if (viewer.List()->Selection()->IsChosen(row)) rows.push_back(row);
    return rows;
}

QStringList SelectedNames(const CZkBkZipViewer& viewer) {
    // Sorted by name, so two results compare equal whatever order the list stands in. The names
    // are those of column 0, without their folder: files of the same name in two folders would
    // look alike here.
    QStringList names;
    for (const int row : ChosenRows(viewer)) names << viewer.Model()->index(row, 0).data().toString();
    names.sort();
    return names;
}

// Extracts the chosen rows into a new folder through the dialogs; the names of the files written
// there, sorted (none when a question went unanswered).
QStringList ExtractChosen(CZkBkZipViewer& viewer, const std::string& folder) {
    // The folder must not exist yet: "Si" is queued for the question that offers to make it, and
    // without that question the answers would fall out of step with the boxes.
    ModalAnswers answers;
    answers.Then(FillExtract(folder, false));
    answers.Press(QStringLiteral("Si"));
    answers.Press(QStringLiteral("OK"));
    viewer.OnExtract();
    QStringList written;
    // Leaves before the folder is walked: if the run stopped early the folder may be missing, and
    // the directory iterator throws on a path that does not exist.
    if (!answers.Done()) return written;
    // Just the last part of each path is kept, the same form in which column 0 shows a file, so
    // the result can be compared with SelectedNames.
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file()) written << QString::fromStdString(item.path().filename().string());
    written.sort();
    return written;
}

// A file of `content` in `folder` with the mode given, added to a new archive at `path`.
void ArchiveWithModes(const std::string& path, const std::string& folder,
                      const std::vector<std::tuple<std::string, std::string, fs::perms>>& files) {
    fs::create_directories(folder);
    platform::ArchiveObject archive;
    archive.ArchiveOpen(path, platform::ArchiveOpenMode::create);
    for (const auto& [name, content, mode] : files) {
        const std::string file = folder + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the file is added to the archive.
        std::ofstream(file, std::ios::binary) << content;
        // The mode is set after the file is made, so the process's umask has no say in it, and
        // before ArchiveAddFile, which is given the path and the name but no mode.
        fs::permissions(file, mode);
        archive.ArchiveAddFile(file, name);
    }
    archive.ArchiveClose();
}

// Every word of the box's text (a run without blanks, which the box cannot break) within its
// label, and the box within the screen: nothing pushed out of the box.
bool FitsItsBox(QMessageBox* box) {
    // Qt gives the label that holds a message box's main text this object name. A box without it
    // counts as not fitting, so the check cannot pass without having measured anything.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return false;
    // A copy, because replace() below changes the string in place. Line ends become blanks so that
    // each line is split into words too; a long path without blanks stays one word, and that is
    // the case that can run out of the label.
    QString text = label->text();
    for (const QString& word : text.replace(QLatin1Char('\n'), QLatin1Char(' ')).split(QLatin1Char(' ')))
        if (label->fontMetrics().horizontalAdvance(word) > label->contentsRect().width()) return false;
    // frameGeometry takes in the window's frame, so the width compared is the one the box takes up
    // on the screen.
    return box->frameGeometry().width() <= box->screen()->availableGeometry().width();
}

}  // namespace

// Drives a real CZkBkZipViewer in each test. The slots share one temporary folder and one list of
// opened files, and Qt Test runs them in the order declared, between initTestCase and
// cleanupTestCase. Archives therefore carry names of their own per test, and a test that counts
// opened files clears m_opened first. Modal boxes are answered by a ModalAnswers queue filled
// before the command that opens them.
class TestZipViewer : public QObject {
    Q_OBJECT
private:
    // Declared first and so destroyed last: the environment guard below holds a path inside this
    // folder and goes before it.
    testsupport::TempDir m_dir;
    // A pointer, because the guard is made in initTestCase and not together with the test object.
    std::unique_ptr<testsupport::EnvGuard> m_home;
    // The paths handed to the desktop opener, in order. They stay from one test to the next until
    // a test clears them.
    std::vector<std::string> m_opened;

    // The source files go to a folder of their own, "src-" plus the archive's name, so the
    // archives of one test do not mix their contents. The path is returned so that the call can
    // stand inside OpenZip.
    std::string Archive(const std::string& name, const std::vector<ziptest::Entry>& entries,
                        platform::ArchiveCompression method = platform::ArchiveCompression::deflate) {
        const std::string path = m_dir / name;
        ziptest::WriteOurArchive(path, entries, m_dir / ("src-" + name), "", platform::ArchiveEncryption::none, method);
        return path;
    }

private slots:
    void initTestCase() {
        // Set before the first viewer exists, so that the program's home lies in the temporary
        // folder for all the tests; the last one keeps its settings file there.
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home");
        fs::create_directories(m_dir / "home");
        // The opener is set on the class, so it serves all the viewers made below. It records the
        // path instead of starting a desktop program, and returns true so that the window takes
        // the file as opened.
        restore::ZipWindow::SetDesktopOpener([this](const std::string& file) {
            m_opened.push_back(file);
            return true;
        });
    }
    // The opener captured this object, so it has to go before the object does; a later call would
    // reach a test that no longer exists.
    void cleanupTestCase() { restore::ZipWindow::SetDesktopOpener(nullptr); }

    void opensListsAndSaysTheTotals() {
        CZkBkZipViewer viewer(nullptr);
        viewer.show();
        // Four entries, one of them a folder. The folder has a row of its own, and the status bar
        // counts it too: "Total: 4 files" here, while extraction and testing count files without
        // folders.
        QVERIFY(viewer.OpenZip(Archive("a.zip", {{"docs/", "", true}, {"docs/b.txt", "bbb"}, {"a.txt", "a"},
                                                 {"c.dat", std::string(2048, 'c')}})));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view - a.zip"));
        QCOMPARE(viewer.Model()->rowCount(), 4);
        // a folder row shows as the folder, in the folder that holds it
        QCOMPARE(Column(viewer, 0), (QStringList{"docs", "b.txt", "a.txt", "c.dat"}));
        // Column 6 holds the folder part alone: "docs/" for b.txt, and nothing for the docs row,
        // which lies at the top.
        QCOMPARE(Column(viewer, 6), (QStringList{"", "docs/", "", ""}));
        QCOMPARE(Column(viewer, 1).last(), QStringLiteral("2 048"));
        QCOMPARE(Column(viewer, 4).last(), QStringLiteral("File 'dat'"));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 4 files, ")));
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 0 files")));
        // From no row chosen to all four, and by inversion back to none. The status text is read
        // after each command, so it has to follow the choice at once.
        viewer.SelectAll();
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 4 files")));
        viewer.InvertSelection();
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 0 files")));
        QCOMPARE(viewer.minimumSize(), QSize(350, 250));

        // Closing the archive takes the rows, the name in the title and the totals with it, while
        // the window itself stays usable.
        viewer.CloseZipFile();
        QCOMPARE(viewer.Model()->rowCount(), 0);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view"));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 0 files")));
    }

    // Sizes past 4 GiB (a sparse Zip64 archive, no disk space) are shown whole, not cut to 32 bits.
    void aZip64ArchivePast4GiBShowsItsSizes() {
        // The first entry's size, 4 400 000 000, lies above 4 294 967 296, the first number that
        // 32 bits cannot hold; cut to 32 bits it would show as 105 032 704. The second entry lies
        // behind it and has the 6 bytes of "beyond".
        QVERIFY(ziptest::WriteSparseZip64(m_dir / "zip64.zip", "past-4-GiB.txt", "beyond"));
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(m_dir / "zip64.zip"));
        QCOMPARE(Column(viewer, 0), (QStringList{"zeros.bin", "past-4-GiB.txt"}));
        QCOMPARE(Column(viewer, 1), (QStringList{"4 400 000 000", "6"}));
        QVERIFY(viewer.StatusText(1).startsWith(QStringLiteral("Total: 2 files, ")));
        // and the columns are wide enough to show them
        for (const int column : {1, 2}) {
            // Row 0 has the widest numbers. sizeHintForIndex gives the width its text needs, and a
            // narrower column would cut the number off with dots.
            const QModelIndex cell = viewer.Model()->index(0, column);
            QVERIFY2(viewer.List()->columnWidth(column) >= viewer.List()->sizeHintForIndex(cell).width(),
                     qPrintable(cell.data().toString()));
        }
    }

    void aFileThatIsNoArchiveSaysSoAndLeavesNothingLoaded() {
        std::ofstream(m_dir / "junk.zip") << "no archive here, only text";
        CZkBkZipViewer viewer(nullptr);
        ModalAnswers answers;
        // Queued before OpenZip, which shows its message in a modal box and returns false once
        // that is answered. The comparison with a list of one text also proves that a single box
        // came.
        answers.Press(QStringLiteral("OK"));
        QVERIFY(!viewer.OpenZip(m_dir / "junk.zip"));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Archive open - bad file format [junk.zip]")});
        // After a refused file the record must not count as loaded and the title must not name the
        // file, or later commands would act on an archive that never opened.
        QVERIFY(!viewer.Record().loaded);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Zip archive view"));
    }

    void headerClicksAndSortCommandsOrderTheRows() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("s.zip", {{"b.txt", "22"}, {"a.txt", "1"}, {"c.txt", "333"}})));
        QHeaderView* header = viewer.List()->horizontalHeader();
        // The header's own signal is emitted, so the path from a click to the sort is tested
        // without a shown window or a mouse position. The same column again turns the order round.
        emit header->sectionClicked(0);
        QCOMPARE(Column(viewer, 0), (QStringList{"a.txt", "b.txt", "c.txt"}));
        emit header->sectionClicked(0);
        QCOMPARE(Column(viewer, 0), (QStringList{"c.txt", "b.txt", "a.txt"}));
        // Another column starts with its own order, not with the descending order the names had:
        // the sizes 1, 2 and 3 put a.txt first.
        emit header->sectionClicked(1);
        QCOMPARE(Column(viewer, 0), (QStringList{"a.txt", "b.txt", "c.txt"}));
        // The archive holds b, a, c in that order, so its order turned round is c, a, b. A sort by
        // size could give a, b, c or c, b, a, so the result cannot be a leftover of it.
        viewer.SortBy(ZipSortKey::Size);
        viewer.SortUnsorted();
        // archive order, descending
        QCOMPARE(Column(viewer, 0), (QStringList{"c.txt", "a.txt", "b.txt"}));
        // The date order is read from the sort state and not from the rows, whose order would
        // depend on the times the test files happened to get.
        emit header->sectionClicked(3);
        QCOMPARE(viewer.Sort().Key(), ZipSortKey::Date);
        QVERIFY(!viewer.Sort().Ascending());
    }

    void contextMenuGreysFileCommandsOnAnEmptyList() {
        CZkBkZipViewer viewer(nullptr);
        // The menu is built but not shown. It shares its actions with the viewer, so the greying
        // can be read from viewer.Action while the menu lives.
        QMenu* menu = viewer.BuildContextMenu();
        for (const int id : {restore::kCmdOpenFile, restore::kCmdProperties, restore::kCmdView, restore::kCmdExtract})
            QVERIFY(!viewer.Action(id)->isEnabled());
        // Choosing all rows stays possible on an empty list, and the archive order is marked as
        // the current sort before anything has been sorted.
        QVERIFY(viewer.Action(restore::kCmdSelectAll)->isEnabled());
        QVERIFY(viewer.Action(restore::kCmdUnsorted)->isChecked());
        delete menu;
        // the menu gives them back when it goes
        QVERIFY(viewer.Action(restore::kCmdView)->isEnabled());
    }

    void extractCreatesTheTargetAndCountsTheFiles() {
        CZkBkZipViewer viewer(nullptr);
        // Three entries but two files: "docs/" is made as a folder and not counted, hence "2
        // files" at the end.
        QVERIFY(viewer.OpenZip(Archive("e.zip", {{"docs/", "", true}, {"docs/b.txt", "bbb"}, {"a.txt", "a"}})));
        const std::string target = m_dir / "new/target/";
        ModalAnswers answers;
        ExtractAllIntoNewFolder(viewer, answers, target);
        QVERIFY(answers.Done());
        // The first recorded text belongs to the extract dialog itself, so mid(1) leaves the boxes
        // that followed it.
        QCOMPARE(answers.texts.mid(1), (QStringList{QStringLiteral("Target folder [%1]\nis not exists. Create it?").arg(QString::fromStdString(target)),
                                                     QStringLiteral("2 files was extracted.")}));
        QCOMPARE(testsupport::ReadWholeFile(target + "docs/b.txt"), std::string("bbb"));
        // The folder chosen in the dialog is kept in the viewer's options after the extraction.
        QCOMPARE(viewer.Options().path, target);

        // The selected rows only, and none selected.
        SelectRow(viewer, QStringLiteral("a.txt"));
        // With all set to false the dialog takes the chosen rows: a.txt is written, and "docs" is
        // not even made as an empty folder.
        answers.Then(FillExtract(m_dir / "one", false));
        answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(fs::exists(m_dir / "one/a.txt"));
        QVERIFY(!fs::exists(m_dir / "one/docs"));
        viewer.List()->clearSelection();
        // The folder "one" exists by now, so no question to make it is answered for. The OK goes
        // to the box that says nothing was selected.
        answers.Then(FillExtract(m_dir / "one", false));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QCOMPARE(answers.texts.last(), QStringLiteral("No files selected!"));
    }

    // A target folder that cannot be made: the box names it and the system's reason.
    void extractToAFolderThatCannotBeMadeSaysWhy() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("blocked.zip", {{"a.txt", "a"}})));
        // A plain file stands where the target's parent folder would have to be, so making
        // "blocker/target/" fails for any user, even one whom permissions would not stop.
        std::ofstream(m_dir / "blocker") << "a file where a folder should go";
        const std::string target = m_dir / "blocker/target/";
        ModalAnswers answers;
        ExtractAllIntoNewFolder(viewer, answers, target);
        QVERIFY(answers.Done());
        const QString box = answers.texts.last();
        // The beginning and the reason are checked apart, so the test does not fix what stands
        // between them.
        QVERIFY2(box.startsWith(QStringLiteral("Can't create target folder!\n[%1]").arg(QString::fromStdString(target))),
                 qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("una parte de la ruta no es una carpeta")), qPrintable(box));
    }

    void openRefusesProgramsScriptsAndLaunchersAndOpensTheRest() {
        CZkBkZipViewer viewer(nullptr);
        ModalAnswers answers;
        // Each refused entry shows itself in another way: a "#!" line, a launcher's ending and
        // content, a script's ending without a "#!" line, and for bin/tool, which has no ending,
        // just its first bytes. The literal "\x7f" "ELF" is split because E is a hex digit and
        // would otherwise be read as part of the escape.
        const std::string mixed = Archive("mixed.zip", {{"run.sh", "#!/bin/sh\necho hi\n"},
                                                        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n"},
                                                        {"page.py", "print('hi')\n"},
                                                        {"notes.txt", "just notes"},
                                                        {"bin/tool", "\x7f" "ELF rest"}});
        QVERIFY(viewer.OpenZip(mixed));
        for (const QString& name : {QStringLiteral("run.sh"), QStringLiteral("app.desktop"), QStringLiteral("page.py"),
                                    QStringLiteral("tool")}) {
            // Cleared for each name, so that an opened file is blamed on the name that caused it.
            m_opened.clear();
            SelectRow(viewer, name);
            answers.Press(QStringLiteral("OK"));
            viewer.OnOpenFile();
            QVERIFY2(m_opened.empty(), qPrintable(name));
            // The box is checked as far as "It is"; what kind of file it names after that is left
            // open.
            QVERIFY2(answers.texts.last().startsWith(QStringLiteral("Can't open file [") + name + QStringLiteral("].\nIt is")),
                     qPrintable(answers.texts.last()));
        }
        m_opened.clear();
        SelectRow(viewer, QStringLiteral("notes.txt"));
        viewer.OnOpenFile();
        QCOMPARE(m_opened.size(), size_t(1));
        QCOMPARE(testsupport::ReadWholeFile(m_opened[0]), std::string("just notes"));
        // The file handed to the desktop is a copy inside the newest of the viewer's own folders,
        // so the window knows what to remove later.
        QCOMPARE(fs::path(m_opened[0]).parent_path().string(), viewer.ViewFolders().back());
    }

    void viewShowsTheFileExtractedNowAndTheFolderGoesWithTheWindow() {
        // On the heap, since WA_DeleteOnClose makes Qt delete the window after close(); a window
        // on the stack would be destroyed twice.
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
        // Both archives have a "same.txt". The second view gets a path of its own, so neither a
        // desktop program nor the viewer can show the first archive's text for it.
        QVERIFY(m_opened[0] != m_opened[1]);
        QCOMPARE(testsupport::ReadWholeFile(m_opened[1]), std::string("second archive"));
        QVERIFY(viewer->OpenZip(m_dir / "v1.zip"));
        SelectRow(*viewer, QStringLiteral("page.html"));
        viewer->OnView();
        // shown as text
        QCOMPARE(QString::fromStdString(m_opened.back()).right(13), QStringLiteral("page.html.txt"));
        // A copy of the list, taken while the viewer still exists: it is checked after the close.
        // Three views made three folders, and opening another archive in between removed none from
        // the list.
        const std::vector<std::string> folders = viewer->ViewFolders();
        QCOMPARE(folders.size(), size_t(3));
        // Qt puts off the deletion until an event loop runs, and the test runs none before its
        // check, so the folders have to go with the close itself and not with the destructor. The
        // pointer is not used after this.
        viewer->close();
        for (const std::string& folder : folders) QVERIFY2(!fs::exists(folder), folder.c_str());
    }

    // An archive stored without compression whose entry "to be damaged" no longer matches its CRC.
    std::string DamagedArchive(const std::string& name, const std::vector<ziptest::Entry>& entries) {
        // Stored without compression, so that the entry's text stands in the archive as it is and
        // can be found there.
        const std::string path = Archive(name, entries, platform::ArchiveCompression::store);
        std::string bytes = testsupport::ReadWholeFile(path);
        // Two bytes are replaced by two, so the sizes and offsets in the archive still hold, and
        // the CRC written for the old text is all that no longer fits. One of the entries must
        // contain the phrase: if it is not found, replace() throws.
        bytes.replace(bytes.find("to be damaged"), 2, "TO");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // The boxes of a test whose "Bad CRC" question is answered `answer`: the question's and the end's.
    static QStringList TestAnswering(CZkBkZipViewer& viewer, const QString& answer) {
        // The queue is local, so the texts returned are those of this one run.
        ModalAnswers answers;
        answers.Press(answer);
        answers.Press(QStringLiteral("OK"));
        viewer.OnTest();
        return answers.texts;
    }

    void testSaysErrorsAfterADamagedEntry() {
        CZkBkZipViewer viewer(nullptr);
        // The damaged entry is the last one, so "Si" leads straight to the end box, which must
        // still report the errors.
        QVERIFY(viewer.OpenZip(DamagedArchive("t.zip", {{"a.txt", "healthy"}, {"b.txt", "to be damaged"}})));
        QCOMPARE(TestAnswering(viewer, QStringLiteral("Si")),
                 (QStringList{QStringLiteral("Bad CRC in file \n[b.txt]\nContinue?"),
                              QStringLiteral("Archive tested - Errors")}));
    }

    // Folder rows are no files: a test cancelled at its second file says "2 de 3" (not the rows),
    // the archive's information counts its files and its folders apart, and "Ver" on a folder row
    // says that it is a folder.
    void folderRowsAreNoFilesToTestCountOrView() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(DamagedArchive("folders.zip", {{"docs/", "", true}, {"docs/a.txt", "healthy"},
                                                             {"docs/sub/", "", true}, {"docs/sub/b.txt", "to be damaged"},
                                                             {"c.txt", "fine"}})));
        QCOMPARE(TestAnswering(viewer, QStringLiteral("No")),
                 (QStringList{QStringLiteral("Bad CRC in file \n[docs/sub/b.txt]\nContinue?"),
                              QStringLiteral("Test cancelado: 2 de 3 archivo(s) comprobado(s), con errores.")}));

        ModalAnswers answers;

        QString contents;
        // The label is found by its control number while the dialog is open, and its text is
        // copied out, as the label goes with the dialog. The reject() closes the dialog; without
        // it OnArchiveInfo would not return.
        answers.Then([&contents](QWidget* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (gui::GetControlId(label) == 1218) contents = label->text();
            static_cast<QDialog*>(dialog)->reject();
        });
        viewer.OnArchiveInfo();
        QCOMPARE(contents, QStringLiteral("3 Files, 2 carpeta(s)"));

        // The texts of the information dialog are dropped, so that the comparison below sees the
        // folder message alone.
        answers.texts.clear();
        SelectRow(viewer, QStringLiteral("docs"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnView();
        QVERIFY(answers.Done());
        QCOMPARE(answers.texts,
                 QStringList{QStringLiteral("[docs/] es una carpeta: solo se pueden ver y abrir archivos.")});
        // Files opened by earlier tests may still be listed, so the check asks that the last of
        // them does not come from this archive, not that the list is empty.
        QVERIFY(m_opened.empty() || m_opened.back().find("folders") == std::string::npos);
    }

    // A split archive whose directory begins in a volume not at hand: the volume is asked for, and
    // its cancel is told as such (not as a damaged archive).
    void cancellingAMissingVolumeAtOpenSaysSo() {
        // The names make the directory large. At 46 fixed bytes an entry plus names of 59 to 61
        // characters, 300 entries need at least 31 990 bytes, more than one volume of 16384, so
        // the directory cannot lie whole in the last volume.
        std::vector<ziptest::Entry> entries;
        for (int i = 0; i < 300; ++i)
            entries.push_back({"a-folder-with-a-long-name/and-another-one/file-number-" + std::to_string(i) + ".txt", "x"});
        const std::string path = m_dir / "manyvol.zip";
        ziptest::WriteOurArchive(path, entries, m_dir / "manyvol-src", "", platform::ArchiveEncryption::none,
                                 platform::ArchiveCompression::store, 16384);
        // The numbered volumes are tried from 1 until one is missing, which leaves the highest in
        // last. That volume comes just before the .zip file, the final part, so it holds part of
        // the directory.
        std::string last;
        for (uint32_t n = 1; fs::exists(platform::ArchiveSplitVolumePath(path, n)); ++n)
            last = platform::ArchiveSplitVolumePath(path, n);
        QVERIFY(!last.empty());
        fs::rename(last, m_dir / "manyvol-away");
        CZkBkZipViewer viewer(nullptr);
        ModalAnswers answers;
        // "Cancelar" answers the question for the volume and OK the message that follows. Exactly
        // two texts are expected, so no further box about a damaged archive can have come.
        answers.Press(QStringLiteral("Cancelar"));
        answers.Press(QStringLiteral("OK"));
        QVERIFY(!viewer.OpenZip(path));
        fs::rename(m_dir / "manyvol-away", last);
        QVERIFY(answers.Done());
        QCOMPARE(answers.texts.size(), 2);
        QCOMPARE(answers.texts[1], QStringLiteral("No se abrió el archivo [manyvol.zip]: falta uno de sus volúmenes."));
        QVERIFY(!viewer.Record().loaded);
    }

    // Whatever sorts the list, the rows selected stay selected and the commands act on them.
    void theSelectionFollowsItsRowsThroughEverySort() {
        CZkBkZipViewer viewer(nullptr);
        viewer.show();
        QVERIFY(viewer.OpenZip(Archive("sel.zip", {{"photos/", "", true}, {"zeta.txt", "z"},
                                                   {"big.txt", std::string(1290000, 'b')}, {"alpha.doc", "aa"},
                                                   {"photos/cat.jpg", "meow"}})));
        SelectRow(viewer, QStringLiteral("big.txt"));
        // Row 2 is big.txt as long as the list is in archive order. The current row is set as well
        // as the choice because the two are kept apart, and each must follow the sorts.
        viewer.List()->setCurrentIndex(viewer.Model()->index(2, 0));
        const QString status = viewer.StatusText(0);
        QHeaderView* header = viewer.List()->horizontalHeader();
        // Each way to sort is put in one list: a click on every column, a command for each key,
        // and the archive order. They run one after another on the same window, so each starts
        // from the order the last one left.
        std::vector<std::function<void()>> sorts;
        for (int column = 0; column < viewer.Model()->columnCount(); ++column)
            sorts.push_back([header, column] { emit header->sectionClicked(column); });
        for (const ZipSortKey key : {ZipSortKey::Name, ZipSortKey::Type, ZipSortKey::Path, ZipSortKey::Date,
                                     ZipSortKey::Size, ZipSortKey::Compressed, ZipSortKey::Crc, ZipSortKey::Attributes})
            sorts.push_back([&viewer, key] { viewer.SortBy(key); });
        sorts.push_back([&viewer] { viewer.SortUnsorted(); });
        for (size_t i = 0; i < sorts.size(); ++i) {
            sorts[i]();
            QCOMPARE(SelectedNames(viewer), QStringList{QStringLiteral("big.txt")});
            // The current cell may lie in any column, so the name is read from column 0 of its
            // row.
            QCOMPARE(viewer.List()->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("big.txt"));
            QCOMPARE(viewer.StatusText(0), status);
        }

        // Two rows, and what acts on the selection takes them.
        SelectRow(viewer, QStringLiteral("zeta.txt"));
        // The second row is added through the selection model, because SelectRow would first clear
        // zeta.txt.
        for (int row = 0; row < viewer.Model()->rowCount(); ++row)
            if (viewer.Model()->index(row, 0).data().toString() == QStringLiteral("alpha.doc"))
                viewer.List()->selectionModel()->select(viewer.Model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QStringList two = {QStringLiteral("alpha.doc"), QStringLiteral("zeta.txt")};
        QCOMPARE(SelectedNames(viewer), two);
        // The same key twice turns the order round, so the two rows move twice before the
        // extraction has to find them.
        viewer.SortBy(ZipSortKey::Size);
        viewer.SortBy(ZipSortKey::Size);
        QCOMPARE(SelectedNames(viewer), two);
        QCOMPARE(ExtractChosen(viewer, m_dir / "picked"), two);
    }

    // A large choice of rows, scattered and in a block, stays on its rows through every sort and
    // through the same sort asked again, as do the status bar that counts it and the current row;
    // the list goes on choosing from there (a Ctrl+click takes one row out).
    void aLargeScatteredSelectionFollowsItsRowsThroughEverySort() {
        // Because 37 and 1200 have no common factor, (i * 37) % 1200 gives each number once, so
        // all 1200 names differ and can stand for their rows. Entry 1 is d1/f37.txt with 1 byte,
        // entry 3 is d3/f111.doc with 3; every thirteenth is empty.
        std::vector<ziptest::Entry> entries;
        for (int i = 0; i < 1200; ++i) {
            // names, folders, sizes and types each in an order of their own
            // appended to a string, not "d" + std::to_string(...): GCC 12 flags a literal before a
            // temporary string with -Wrestrict in a Release build (a false positive in libstdc++)
            std::string name = "d";
            name += std::to_string(i % 7) + "/f" + std::to_string((i * 37) % 1200) + (i % 3 ? ".txt" : ".doc");
            entries.push_back({name, std::string(static_cast<size_t>(i % 13), 'x')});
        }
        CZkBkZipViewer viewer(nullptr);
        viewer.resize(900, 600);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.OpenZip(Archive("large.zip", entries)));
        restore::ZipRecordModel* model = viewer.Model();
        QItemSelection chosen;
        // Every third row makes 400 single rows, and the block from 400 to 699 adds 300, of which
        // 100 are chosen already: 600 rows in all. Both are collected in one QItemSelection so
        // that the list gets them in a single change.
        for (int row = 0; row < model->rowCount(); row += 3) chosen.select(model->index(row, 0), model->index(row, 0));
        chosen.select(model->index(400, 0), model->index(699, 0));
        viewer.List()->selectionModel()->select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the choice just made.
        viewer.List()->selectionModel()->setCurrentIndex(model->index(401, 0), QItemSelectionModel::NoUpdate);
        const QStringList names = SelectedNames(viewer);
        // Guards the comparisons that follow: two empty lists of names would be equal after any
        // sort.
        QVERIFY(names.size() > 500);
        const QString status = viewer.StatusText(0);
        const QString current = viewer.List()->currentIndex().data().toString();
        for (const ZipSortKey key : {ZipSortKey::Name, ZipSortKey::Name, ZipSortKey::Type, ZipSortKey::Path,
                                     ZipSortKey::Date, ZipSortKey::Size, ZipSortKey::Size, ZipSortKey::Compressed,
                                     ZipSortKey::Crc, ZipSortKey::Attributes, ZipSortKey::Unsorted}) {
            // The archive order has a command of its own and does not go through SortBy.
            if (key == ZipSortKey::Unsorted)
                viewer.SortUnsorted();
            else
                viewer.SortBy(key);
            QCOMPARE(SelectedNames(viewer), names);
            QCOMPARE(viewer.StatusText(0), status);
            QCOMPARE(viewer.List()->currentIndex().siblingAtColumn(0).data().toString(), current);
        }

        // After a sort the list keeps choosing from the rows where they now stand.
        viewer.SortBy(ZipSortKey::Size);
        // Taken after the sort, so the click goes to where a chosen row stands now. If the list
        // still worked with the old row numbers, the Ctrl+click would take out another name, or
        // add one.
        const QModelIndex first = viewer.Model()->index(ChosenRows(viewer).front(), 0);
        const QString left = first.data().toString();
        // Brings the row into view first: a click at the place of a row scrolled out of sight
        // would miss the viewport.
        viewer.List()->scrollTo(first);
        QTest::mouseClick(viewer.List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          viewer.List()->visualRect(first).center());
        QStringList fewer = names;
        fewer.removeOne(left);
        QCOMPARE(SelectedNames(viewer), fewer);
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: %1 files").arg(fewer.size())));
        // a plain click last: the application keeps the last event's modifiers for the next test
        QTest::mouseClick(viewer.List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          viewer.List()->visualRect(first).center());
        QCOMPARE(SelectedNames(viewer), QStringList{left});
    }

    // The list chooses rows as a table over Qt's own selection model does. The same clicks, drags
    // and keys, between sorts, leave the same rows chosen and the same current row in the viewer
    // and in a plain table over a model of the same rows, sorted alongside; the status bar counts
    // those rows and extraction takes them. Another archive opened starts with none chosen.
    void theListChoosesRowsAsAPlainTableDoesBetweenSorts() {
        std::vector<ziptest::Entry> entries;
        // 5 and 7 share no factor with 12, so the numbers in the names and the sizes 1 to 12 each
        // come up once, in different orders. Entry 1 is f5.txt with 8 bytes, entry 3 is f3.doc
        // with 10. With no two sizes alike, the order by size has no ties.
        for (int i = 0; i < 12; ++i) {  // names, sizes and types each in an order of their own
            std::string name = "f";  // appended, as above (-Wrestrict)
            name += std::to_string((i * 5) % 12) + (i % 3 ? ".txt" : ".doc");
            entries.push_back({name, std::string(static_cast<size_t>((i * 7) % 12 + 1), 'x')});
        }
        CZkBkZipViewer viewer(nullptr);
        viewer.resize(900, 600);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.OpenZip(Archive("choose.zip", entries)));
        // The second model reads the viewer's own record but keeps its own row order, so both
        // tables show the same rows and can be sorted separately.
        restore::ZipRecordModel referenceModel(viewer.Record(), false, nullptr);
        referenceModel.Reload();
        QTableView reference;
        reference.setModel(&referenceModel);
        // Whole rows and extended selection give the plain table the behaviour that the viewer's
        // list is measured against.
        reference.setSelectionBehavior(QAbstractItemView::SelectRows);
        reference.setSelectionMode(QAbstractItemView::ExtendedSelection);
        reference.resize(900, 600);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        // The plain table has a sort state of its own, which must be given each key the viewer
        // gets. One missed step would leave its direction reversed from then on.
        engine::ZipSortState referenceSort(false);

        enum Kind { Click, Drag, Key, Sort, Invert };
        // The defaults let a step name just what it needs. Sort and Invert do not use row and to,
        // which is why the sort steps fill them with 0.
        struct Step {
            Kind kind;
            int row = 0;  // Click, Drag: where the mouse goes down; Key: the key
            int to = 0;   // Drag: where it goes up
            Qt::KeyboardModifiers modifiers = Qt::NoModifier;
            ZipSortKey key = ZipSortKey::Unsorted;
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        // The steps build on each other, so their order matters. The first four give rows 2; then
        // 2 to 5; then 8 as well; then 2, 4, 5 and 8 once row 3 is taken out. The sorts in between
        // move the chosen rows, the current row and the row a Shift+click starts from.
        const Step steps[] = {
            {Click, 2},
            {Click, 5, 0, shift},
            {Click, 8, 0, ctrl},
            {Click, 3, 0, ctrl},   // out of the Shift+click's rows
            {Sort, 0, 0, {}, ZipSortKey::Size},
            {Click, 10, 0, shift},  // from where the Ctrl+clicked row went
            {Key, Qt::Key_Up, 0, shift},
            {Key, Qt::Key_Up, 0, shift},
            {Key, Qt::Key_Down, 0, ctrl},
            {Key, Qt::Key_Down, 0, ctrl},
            {Key, Qt::Key_Space, 0, ctrl},
            {Sort, 0, 0, {}, ZipSortKey::Name},
            {Key, Qt::Key_Space, 0, ctrl},
            {Key, Qt::Key_End, 0, shift},
            {Sort, 0, 0, {}, ZipSortKey::Type},
            {Drag, 1, 4},
            {Drag, 6, 9, ctrl},    // from a row not chosen: chooses
            {Drag, 8, 5, ctrl},    // from a chosen row: lets go
            {Sort, 0, 0, {}, ZipSortKey::Type},  // the other way round
            {Click, 2},            // a chosen row: it alone stays
            {Invert},
            {Key, Qt::Key_Down},
            {Key, Qt::Key_PageDown, 0, shift},
            {Key, Qt::Key_A, 0, ctrl},
            {Click, 7, 0, ctrl},
            {Sort, 0, 0, {}, ZipSortKey::Crc},
        };

        // The middle of the row's first cell, in the viewport's coordinates, where the mouse
        // events are sent.
        const auto at = [](QAbstractItemView* view, int row) {
            return view->visualRect(view->model()->index(row, 0)).center();
        };
        // The event is built by hand because a drag needs the left button marked as held and the
        // modifiers of the step, and QTest::mouseMove takes neither.
        const auto move = [](QAbstractItemView* view, QPoint to, Qt::KeyboardModifiers modifiers) {
            QMouseEvent event(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                              modifiers);
            QApplication::sendEvent(view->viewport(), &event);
        };
        const auto apply = [&](const Step& step, QAbstractItemView* view) {
            switch (step.kind) {
            case Click: QTest::mouseClick(view->viewport(), Qt::LeftButton, step.modifiers, at(view, step.row)); break;
            case Drag: {
                QTest::mousePress(view->viewport(), Qt::LeftButton, step.modifiers, at(view, step.row));
                // The mouse passes over every row on the way, as a hand would. From 8 to 5 by is
                // -1 and the moves go to 7, 6 and 5; the loop ends one past the target so that the
                // target itself gets its move.
                const int by = step.to > step.row ? 1 : -1;
                for (int row = step.row + by; row != step.to + by; row += by) move(view, at(view, row), step.modifiers);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, step.modifiers, at(view, step.to));
                break;
            }
            // For a Key step, row holds the key. Keys go to the view, mouse events to its
            // viewport.
            case Key: QTest::keyClick(view, static_cast<Qt::Key>(step.row), step.modifiers); break;
            // These two are commands and not input, so the loop below carries them out; they are
            // listed here so that the switch names each kind.
            case Sort:
            case Invert: break;
            }
        };
        // Qt does not promise the order in which selectedRows gives the rows, while ChosenRows
        // counts upwards, so they are sorted before the two are compared.
        const auto referenceRows = [&] {
            std::vector<int> rows;
            for (const QModelIndex& index : reference.selectionModel()->selectedRows()) rows.push_back(index.row());
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            if (step.kind == Sort) {
                viewer.SortBy(step.key);
                referenceSort.Choose(step.key);
                referenceModel.Sort(referenceSort);
            } else if (step.kind == Invert) {
                viewer.InvertSelection();
                // Toggling every row through Qt's selection model is the plain table's inversion.
                // The range runs to rowCount() - 1, which needs a model that is not empty.
                reference.selectionModel()->select(
                    QItemSelection(referenceModel.index(0, 0), referenceModel.index(referenceModel.rowCount() - 1, 0)),
                    QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
            } else {
                apply(step, viewer.List());
                apply(step, &reference);
            }
            const std::vector<int> rows = referenceRows();
            // The order of the names is compared first: row numbers mean the same in both tables
            // only if the same file stands in each row.
            QCOMPARE(Column(viewer, 0), [&] {
                QStringList names;
                for (int row = 0; row < referenceModel.rowCount(); ++row) names << referenceModel.index(row, 0).data().toString();
                return names;
            }());
            // The step's number, counted from 0, is put in the message, since the same checks run
            // after every step.
            QVERIFY2(ChosenRows(viewer) == rows, qPrintable(QStringLiteral("step %1").arg(i)));
            QCOMPARE(viewer.List()->currentIndex().row(), reference.currentIndex().row());
            uint64_t bytes = 0;
            // RowAt turns a row of the table into its row in the record, where the size is.
            // Without it the bytes would be right in archive order and belong to other files after
            // a sort.
            for (const int row : rows) bytes += viewer.Record().rows[referenceModel.RowAt(row)].size;
            QCOMPARE(viewer.StatusText(0), QStringLiteral("Selected: %1 files, %2")
                                               .arg(rows.size())
                                               .arg(QString::fromStdString(common::FormatSize(bytes, "%M"))));
        }

        // Extraction of the chosen rows takes those rows.
        const QStringList chosen = SelectedNames(viewer);
        // The choice left by the steps must be a real part of the 12 files: with one or all of
        // them, the extraction could give the right names without having looked at the choice.
        QVERIFY(chosen.size() > 1 && chosen.size() < 12);
        QCOMPARE(ExtractChosen(viewer, m_dir / "chosen"), chosen);

        // a plain click last: the application keeps the last event's modifiers for the next test
        QTest::mouseClick(viewer.List()->viewport(), Qt::LeftButton, Qt::NoModifier, at(viewer.List(), 0));
        // The second archive has the same entries, so the old row numbers would still be valid in
        // it, and a choice carried over would show.
        QVERIFY(viewer.OpenZip(Archive("other.zip", entries)));
        QVERIFY(ChosenRows(viewer).empty());
        QVERIFY(viewer.StatusText(0).startsWith(QStringLiteral("Selected: 0 files")));
    }

    // Folder entries are no files: without their folders they are passed over, with them they are
    // made without a question, and neither way are they counted.
    void extractionWithoutFoldersPassesOverTheFolderEntries() {
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("f.zip", {{"docs/", "", true}, {"docs/b.txt", "bbb"}, {"docs/sub/", "", true},
                                                 {"docs/sub/c.txt", "c"}, {"a.txt", "a"}})));
        QCOMPARE(Column(viewer, 0), (QStringList{"docs", "b.txt", "sub", "c.txt", "a.txt"}));
        QCOMPARE(Column(viewer, 6), (QStringList{"", "docs/", "docs/", "docs/sub/", ""}));
        const std::string flat = m_dir / "flat/";
        fs::create_directories(flat);
        ModalAnswers answers;
        // The target exists, so no question to make it is expected. The arguments after it are:
        // all files, without folders, without overwriting.
        answers.Then(FillExtract(flat, true, false, false));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        QCOMPARE(answers.texts.mid(1), QStringList{QStringLiteral("3 files was extracted.")});
        // Without folders the files land side by side: docs/sub/c.txt is written as c.txt.
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) QVERIFY2(fs::is_regular_file(flat + name), name);
        QVERIFY(!fs::exists(flat + "docs"));

        // With the folders, twice, "Sobreescribir" off: the second time only the files are asked about.
        const std::string tree = m_dir / "tree/";
        fs::create_directories(tree);
        answers.texts.clear();
        // Nothing is in the target yet, so even with overwriting off no question comes and all
        // three files are written.
        answers.Then(FillExtract(tree, true, true, false));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QCOMPARE(answers.texts.mid(1), QStringList{QStringLiteral("3 files was extracted.")});
        QVERIFY(fs::is_regular_file(tree + "docs/sub/c.txt"));
        answers.texts.clear();
        answers.Then(FillExtract(tree, true, true, false));
        // One "No" for each of the three files. The entries docs/ and docs/sub/ exist by now as
        // well, and a question about either would use up an answer and upset the list of texts
        // compared below.
        for (int i = 0; i < 3; ++i) answers.Press(QStringLiteral("No"));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        QCOMPARE(answers.texts.mid(1), (QStringList{QStringLiteral("Extract files"), QStringLiteral("Extract files"),
                                                    QStringLiteral("Extract files"),
                                                    QStringLiteral("0 files was extracted.")}));
    }

    // Archives made on FAT disks mark every file executable: documents open all the same, as
    // copies that nothing can run.
    void openOpensDocumentsThatCarryAnExecuteBit() {
        // Read, write and execute for the owner, read and execute for the rest: 0755.
        const fs::perms all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
        const std::string path = m_dir / "fat.zip";
        // The photo's first bytes contain zeros, which would end a C string, so the string is
        // given its length: 13 bytes up to the second \x01. The last entry has no ending, and its
        // "#!" line alone shows what it is.
        ArchiveWithModes(path, m_dir / "fat-src",
                         {{"notes.txt", "just notes", all},
                          {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13) + "pixels", all},
                          {"paper.pdf", "%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n", all},
                          {"tool", "#!/bin/sh\necho hi\n", all}});
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(path));
        for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("photo.jpg"), QStringLiteral("paper.pdf")}) {
            m_opened.clear();
            SelectRow(viewer, name);
            // If a refusal came after all, this answers it and the test fails on the check below
            // instead of hanging on an open box. Done() must be false here: the answer was left
            // over.
            ModalAnswers refusal;  // answers a refusal, which should not come
            refusal.Press(QStringLiteral("OK"));
            viewer.OnOpenFile();
            QVERIFY2(!refusal.Done(), qPrintable(refusal.texts.join(QLatin1Char(' '))));
            QVERIFY2(m_opened.size() == 1, qPrintable(name));
            // The copy keeps its name, so the desktop can choose the program by the ending.
            QCOMPARE(QString::fromStdString(fs::path(m_opened[0]).filename().string()), name);
            // The three execute bits are masked out of the copy's mode and none may be set,
            // although the archive has all of them for this entry.
            QVERIFY2((fs::status(m_opened[0]).permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                                                fs::perms::others_exec)) == fs::perms::none,
                     qPrintable(name));
        }
        // a script stays refused, execute bit or not
        ModalAnswers answers;
        answers.Press(QStringLiteral("OK"));
        m_opened.clear();
        SelectRow(viewer, QStringLiteral("tool"));
        viewer.OnOpenFile();
        QVERIFY(m_opened.empty());
        QVERIFY(answers.Done());
    }

    // A file that cannot be written is asked about with the system's reason, and a long name loses
    // its middle so that the question fits its box.
    void aFailedExtractionSaysWhyAndItsQuestionFitsItsBox() {
        // The path has 276 characters, but none of its parts has more than 94, so it can still be
        // made on file systems that limit a single name to 255.
        const std::string longName = std::string(90, 'l') + "/" + std::string(90, 'm') + "/" + std::string(90, 'n') + ".txt";
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(Archive("fails.zip", {{"a.txt", "a"}, {longName, "long"}})));
        const std::string target = m_dir / "blocked/";
        // a folder where each file is to go, with something in it
        fs::create_directories(target + "a.txt/inside");
        fs::create_directories(target + longName + "/inside");
        ModalAnswers answers;
        bool fits = false;
        answers.Then(FillExtract(target, true));
        answers.Press(QStringLiteral("Si"));
        // The box is measured while it is open and before the click that closes it. The result
        // goes out through a variable because QVERIFY inside the lambda would return from the
        // lambda and not from the test.
        answers.Then([&fits](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            fits = box && FitsItsBox(box);
            ModalAnswers::Click(window, QStringLiteral("Si"));
        });
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        // The texts are the dialog, the question for a.txt, the question for the long name and the
        // end box, which is why the checks below use the numbers 1 to 3.
        QCOMPARE(answers.texts.size(), 4);
        // The question has four lines: the name is the second and the system's reason the third.
        // Two reasons are accepted, since a folder with something in it can be refused as a folder
        // or as not empty.
        const QStringList first = answers.texts[1].split(QLatin1Char('\n'));
        QCOMPARE(first.size(), 4);
        QCOMPARE(first[1], QStringLiteral("[a.txt]"));
        // the system's reason, in the window's language
        QVERIFY2(first[2].contains(QString::fromStdString(common::SpanishSystemReason(EISDIR))) ||
                     first[2].contains(QString::fromStdString(common::SpanishSystemReason(ENOTEMPTY))),
                 qPrintable(first[2]));
        const QString second = answers.texts[2];
        // 0x2026 is the character for three dots, put where the middle was taken out. The
        // beginning and the end of the name are still there, so the file can be recognised.
        QVERIFY2(second.contains(QChar(0x2026)), qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("[llll")) && second.contains(QStringLiteral("nnnn.txt]")), qPrintable(second));
        QVERIFY(fits);
        QCOMPARE(answers.texts[3], QStringLiteral("0 files was extracted."));
    }

    // A split archive's volume is a file beside the others: the question names it.
    void aMissingVolumeOfASplitArchiveIsNamed() {
        std::string big;
        // 10007 is prime, so the 6000 numbers all differ; with their commas they take at least 28
        // 890 bytes. Stored without compression, big.txt is thus longer than one volume of 16384
        // and cannot lie in a single part.
        for (int i = 0; i < 6000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
        const std::string path = m_dir / "split.zip";
        ziptest::WriteOurArchive(path, {{"big.txt", big}, {"small.txt", "tail"}}, m_dir / "split-src", "",
                                 platform::ArchiveEncryption::none, platform::ArchiveCompression::store, 16384);
        QVERIFY(fs::exists(m_dir / "split.z01"));
        CZkBkZipViewer viewer(nullptr);
        QVERIFY(viewer.OpenZip(path));
        // Moved away after the archive is open, so it is the extraction that finds the volume
        // missing.
        fs::rename(m_dir / "split.z01", m_dir / "away.z01");
        SelectRow(viewer, QStringLiteral("big.txt"));
        ModalAnswers answers;
        // The answers go to the dialog, the question to make the folder, the question for the
        // volume and the box after it. The volume's question is thus the third text.
        answers.Then(FillExtract(m_dir / "from-split", false));
        answers.Press(QStringLiteral("Si"));
        answers.Press(QStringLiteral("Cancelar"));
        answers.Press(QStringLiteral("Cancelar"));
        viewer.OnExtract();
        // Put back before the checks, because a check that fails leaves the test at once.
        fs::rename(m_dir / "away.z01", m_dir / "split.z01");
        QVERIFY(answers.Done());
        QVERIFY(answers.texts.size() >= 3);
        QVERIFY2(answers.texts[2].contains(QString::fromStdString(m_dir / "split.z01")), qPrintable(answers.texts[2]));
    }

    void layoutAndExtractOptionsComeBackFromTheStore() {
        // The store is a local object that the windows reach through a pointer set for the whole
        // program, so that pointer is cleared at the end of the test, before the store goes.
        CIniFile store(m_dir / "home/QuentoBackup.sv");
        gui::SetAppSettings(&store);
        {
            CZkBkZipViewer viewer(nullptr);
            // With nothing stored yet, these are the values the program starts from.
            QCOMPARE(viewer.Options().mode, 1);
            QVERIFY(viewer.Options().overwrite);
            QVERIFY(!viewer.Options().extractNew);
            QVERIFY(viewer.Options().folders);
            // Each value is the opposite of the one just checked (mode 1 becomes 0, overwriting
            // goes off, and so on), so one that was not saved or not read back shows up below as
            // its default.
            viewer.Options() = {"/somewhere/", 0, false, true, false};
            viewer.show();
            viewer.List()->setColumnWidth(0, 222);
            viewer.close();
        }
        // Read from the store once the first viewer is gone, which shows that the value was
        // written there and not just remembered by the window.
        QCOMPARE(store.ReadEntry("BkZipViewer_Options", "ExtractPath"), std::string("/somewhere/"));
        // A new viewer takes the options and the column width when it is made; it is not shown
        // here.
        CZkBkZipViewer again(nullptr);
        QCOMPARE(again.Options().path, std::string("/somewhere/"));
        QCOMPARE(again.Options().mode, 0);
        QVERIFY(!again.Options().overwrite);
        QVERIFY(again.Options().extractNew);
        QCOMPARE(again.List()->columnWidth(0), 222);
        gui::SetAppSettings(nullptr);
    }
};

QB_QTEST_MAIN(TestZipViewer)
#include "TestZipViewer.moc"
