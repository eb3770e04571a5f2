// The restore window on chains the engine made: a restore started from it brings the files back
// and shows its end box; "Detener" (and closing the window) in the middle of a restore stops it
// with every file whole or untouched, and leaves the window idle (or closes it).

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "gui/widgets/ControlId.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "restore/diskwindow/CZkBkRestoreOptionsDlg.h"
#include "restore/diskwindow/RestoreDestination.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/engine/restore/CraftedArchives.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using testsupport::ReadTree;
using testsupport::RestoreHome;
using testsupport::WhenDialogShows;

namespace {

constexpr const char* kPassword = "window's secret";

// The fixture's own checks (GoogleTest assertions) count as this Qt test's failures.
class FixtureChecks {
public:
    FixtureChecks() : m_reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &m_results) {}
    QString Failures() const {
        QString text;
        for (int i = 0; i < m_results.size(); ++i) {
            if (m_results.GetTestPartResult(i).failed())
                text += QString::fromStdString(m_results.GetTestPartResult(i).message()) + "\n";
        }
        return text;
    }

private:
    testing::TestPartResultArray m_results;
    testing::ScopedFakeTestPartResultReporter m_reporter;
};

// The restore window in mode 0 on an archive of the program's backup folder.
restore::DiskReadRequest ArchiveRequest(RestoreHome& m, const std::string& archive) {
    restore::DiskReadRequest request;
    request.services = engine::ProgramServices({.manager = m.home.manager.get(), .archiveIndex = &m.index, .config = &m.home.config});
    request.archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, archive);
    return request;
}

QPushButton* Button(QWidget* dialog, int id) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (gui::GetControlId(button) == id)
            return button;
    }
    return nullptr;
}

// Answers the root folders (each row to `into` when given) with OK, then `next`. The dialog's two
// ends say what each does.
void AnswerRootFolders(const std::string& into, std::function<void(QDialog*)> next = {}) {
    WhenDialogShows([into, next](QDialog* dialog) {
        auto* folders = qobject_cast<CZkBkRootFoldersDlg*>(dialog);
        QVERIFY(folders);
        QCOMPARE(Button(folders, CZkBkRootFoldersDlg::Ok)->text(), QString::fromUtf8("Restaurar aquí"));
        QCOMPARE(Button(folders, CZkBkRootFoldersDlg::Cancel)->text(), QString::fromUtf8("Cancelar restauración"));
        for (int i = 0; !into.empty() && i < folders->List()->topLevelItemCount(); ++i) {
            folders->List()->setCurrentItem(folders->List()->topLevelItem(i));
            folders->SetSelectedFolder(into);
        }
        if (next)
            WhenDialogShows(next);
        Button(folders, CZkBkRootFoldersDlg::Ok)->click();
    });
}

bool IsIdle(const CZkBkDiskRead& window) {
    return !window.IsRunning() && window.StartButton()->text() == "Iniciar" && window.StartButton()->isEnabled() &&
           window.OptionsButton()->isEnabled() && window.CancelButton()->isEnabled();
}

}  // namespace

class TestDiskReadWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void aRestoreFromTheWindowBringsTheFilesBackAndShowsTheEndBox() {
        FixtureChecks checks;
        {
            RestoreHome m;
            m.AddProject([](CBkProject& project) { QVERIFY(project.SetPassword(kPassword)); });
            m.targetFolder = m.home.config.BackupFolder + "Docs/";
            m.Write("a.txt", "first version of a");
            m.Write("sub/b.bin", std::string(300000, 'b') + "end");
            m.Write("empty.txt", "");
            const std::string archive = m.Run(true);
            const std::string into = m.home.dir / "restored/";

            testsupport::BoxAnswers boxes;
            CZkBkDiskRead window(ArchiveRequest(m, archive), nullptr);
            QCOMPARE(window.Mode(), 0);
            QCOMPARE(window.windowTitle(), QStringLiteral("Restaurar desde el HardDisk"));
            QVERIFY(!window.BrowseButton()->isEnabled());
            QCOMPARE(QString::fromStdString(window.SourcePath()), QString::fromStdString(m.targetFolder));
            window.show();
            // The catalogue is encrypted like the files: the password comes before the root folders.
            WhenDialogShows([into](QDialog* dialog) {
                auto* password = qobject_cast<CZkBkPasswordDlg*>(dialog);
                QVERIFY(password);
                QCOMPARE(password->windowTitle(), QStringLiteral("Ingresar Password"));
                password->findChild<QLineEdit*>()->setText(QString::fromUtf8(kPassword));
                AnswerRootFolders(into);
                Button(password, CZkBkPasswordDlg::Ok)->click();
            });
            window.StartButton()->click();
            QCOMPARE(window.StartButton()->text(), QStringLiteral("Detener"));
            QVERIFY(!window.OptionsButton()->isEnabled());
            QVERIFY(!window.CancelButton()->isEnabled());
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 120000));
            QCOMPARE(window.result(), 1);
            QCOMPARE(boxes.Texts(), QStringList({QString::fromUtf8("Restauración terminada.")}));
            QCOMPARE(boxes.SeenBoxes().front().caption, QString::fromUtf8("Restauración"));
            QVERIFY(ReadTree(into) == m.trees.back());
            QCOMPARE(window.TouchedGroups().size(), size_t(1));
            QVERIFY(m.ProjectIsFree());
        }
        QVERIFY2(checks.Failures().isEmpty(), qPrintable(checks.Failures()));
    }

    // Two roots: the first one's files come back whole; the second one's file is there already and
    // the restore stops at its question. Nothing is half-written, the window is idle again with no
    // end box; a second start stopped by closing the window closes it.
    void detenerInTheMiddleLeavesEveryFileWholeOrUntouched() {
        FixtureChecks checks;
        {
            RestoreHome m;
            const std::string second = m.home.dir / "second/";
            std::filesystem::create_directories(second);
            m.AddProject([&](CBkProject& project) { testsupport::RunHome::AddRoot(project, second); });
            m.targetFolder = m.home.config.BackupFolder + "Docs/";
            m.Write("a.txt", "a as backed up");
            m.Write("sub/b.bin", std::string(2000000, 'b'));
            std::ofstream(second + "c.txt") << "c as backed up";
            const std::string archive = m.Run(true);
            const testsupport::Tree firstRoot = m.trees.back();
            std::filesystem::remove_all(m.Root());
            std::ofstream(second + "c.txt") << "c changed since";

            testsupport::BoxAnswers boxes;
            CZkBkDiskRead window(ArchiveRequest(m, archive), nullptr);
            window.show();
            // Files on disk are asked about.
            WhenDialogShows([](QDialog* dialog) {
                auto* options = qobject_cast<CZkBkRestoreOptionsDlg*>(dialog);
                QVERIFY(options);
                options->Check(1237)->setChecked(true);
                options->accept();
            });
            window.OptionsButton()->click();
            QVERIFY(window.Options().bAskOnHddSave);
            AnswerRootFolders("", [&](QDialog* dialog) {
                QVERIFY(qobject_cast<CZkBkQuestionDlg*>(dialog));
                window.StartButton()->click();  // "Detener" while the question is open
                QVERIFY(!window.StartButton()->isEnabled());
            });
            window.StartButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return IsIdle(window); }, 120000));
            QVERIFY(window.isVisible());
            QVERIFY(boxes.Texts().isEmpty());
            QVERIFY(window.Status()->text().isEmpty());
            QCOMPARE(window.ItemBar()->value(), 0);
            QCOMPARE(window.OverallBar()->value(), 0);
            QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
            QVERIFY(ReadTree(m.Root()) == firstRoot);
            QCOMPARE(testsupport::ReadAll(second + "c.txt"), std::string("c changed since"));
            QVERIFY(testsupport::TemporaryFiles(m.home.dir.Path()).empty());
            QVERIFY(m.ProjectIsFree());

            // Again, closed at the question this time.
            AnswerRootFolders("", [&](QDialog*) { window.close(); });
            window.StartButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 120000));
            QCOMPARE(window.result(), int(QDialog::Rejected));
            QVERIFY(boxes.Texts().isEmpty());
            QCOMPARE(testsupport::ReadAll(second + "c.txt"), std::string("c changed since"));
            QVERIFY(testsupport::TemporaryFiles(m.home.dir.Path()).empty());
            QVERIFY(QTest::qWaitFor([&] { return m.ProjectIsFree(); }));
        }
        QVERIFY2(checks.Failures().isEmpty(), qPrintable(checks.Failures()));
    }

    // The end box says how many files came back and names each that did not, with its reason, in
    // its details (a text the person can select and copy); the status line says it ended with errors.
    void theEndBoxNamesTheFilesNotRestored() {
        FixtureChecks checks;
        {
            RestoreHome m;
            const std::string root = m.home.dir / "into/";
            const std::string archive = m.home.dir / (std::string("Crafted") + testsupport::kArchiveStamp);
            testsupport::CraftArchive(
                m, archive, {{root, {{"", "a.txt", "a"}, {"", "gone.txt", "x", false}, {"sub/", "lost.txt", "y", false}}}});
            testsupport::BoxAnswers boxes(QMessageBox::Yes);  // go on past each file, then OK
            CZkBkDiskRead window(ArchiveRequest(m, archive), nullptr);
            window.show();
            AnswerRootFolders("");
            window.StartButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 120000));
            QVERIFY(!boxes.SeenBoxes().empty());
            const testsupport::BoxAnswers::Seen& end = boxes.SeenBoxes().back();
            QCOMPARE(end.text, QString::fromUtf8("Restauración terminada con errores."));
            QVERIFY2(end.informative.contains(QString::fromUtf8("1 archivos restaurados, 0 dejados como estaban, 2 sin restaurar")),
                     qPrintable(end.informative));
            QVERIFY2(end.detailed.contains(QString::fromStdString(root + "gone.txt: no está en el archivo")),
                     qPrintable(end.detailed));
            QVERIFY2(end.detailed.contains(QString::fromStdString(root + "sub/lost.txt: no está en el archivo")),
                     qPrintable(end.detailed));
            // the status line under the box does not call the restore complete
            QCOMPARE(window.Status()->text(), QStringLiteral("Restauración terminada con errores"));
        }
        QVERIFY2(checks.Failures().isEmpty(), qPrintable(checks.Failures()));
    }

    // A restore to the original folders replaces a file changed since the backup, as the window
    // tells beside the choice of folders; the option at hand there to be asked first keeps it.
    void aFileChangedSinceTheBackupIsToldOfAndCanBeKept_data() {
        QTest::addColumn<bool>("askFirst");
        QTest::addColumn<QString>("after");
        QTest::newRow("the defaults: replaced") << false << QStringLiteral("as backed up");
        QTest::newRow("asked first, answered No: kept") << true << QStringLiteral("changed since");
    }
    void aFileChangedSinceTheBackupIsToldOfAndCanBeKept() {
        QFETCH(bool, askFirst);
        QFETCH(QString, after);
        FixtureChecks checks;
        {
            RestoreHome m;
            m.AddProject();
            m.targetFolder = m.home.config.BackupFolder + "Docs/";
            m.Write("a.txt", "as backed up");
            const std::string archive = m.Run(true);
            m.Write("a.txt", "changed since");

            testsupport::BoxAnswers boxes;
            CZkBkDiskRead window(ArchiveRequest(m, archive), nullptr);
            window.show();
            QWidget* box = window.DestinationBox();
            auto* note = windowtest::FindById<QLabel>(box, RestoreDestinationBox::kReplaceNote);
            QVERIFY(note && note->isVisible());
            QVERIFY(note->text().contains(QString::fromUtf8("se reemplaza por su versión del backup, también si cambió")));
            auto* onlyModified = windowtest::FindById<QCheckBox>(box, RestoreDestinationBox::kOnlyModified);
            auto* ask = windowtest::FindById<QCheckBox>(box, RestoreDestinationBox::kAskFirst);
            QVERIFY(onlyModified && onlyModified->isVisible() && !onlyModified->isChecked());
            QVERIFY(ask && ask->isVisible() && !ask->isChecked());
            if (askFirst)
                ask->click();
            QCOMPARE(window.Options().bAskOnHddSave, askFirst);

            QStringList asked;
            const auto answerNo = [&asked](QDialog* question) {
                asked << question->windowTitle();
                question->findChild<QCheckBox*>()->setChecked(true);  // for every file
                Button(question, 7)->click();                         // No
            };
            // a question that is not to come is not waited for, lest a later dialog be taken for it
            AnswerRootFolders({}, askFirst ? std::function<void(QDialog*)>(answerNo) : nullptr);
            window.StartButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 120000));
            QCOMPARE(window.result(), 1);
            QCOMPARE(asked, askFirst ? QStringList{"ArcRead pregunta"} : QStringList{});
            QCOMPARE(QString::fromStdString(m.home.dir.ReadFile("tree/a.txt")), after);
        }
        QVERIFY2(checks.Failures().isEmpty(), qPrintable(checks.Failures()));
    }

    // Another folder chosen in the window before the start: the root-folder dialog already shows
    // the root there, the files come back there, and their original folder is left alone. Without
    // a full path the window says so and does not start.
    void anotherFolderChosenBeforeTheStartTakesTheFiles() {
        FixtureChecks checks;
        {
            RestoreHome m;
            m.AddProject();
            m.targetFolder = m.home.config.BackupFolder + "Docs/";
            m.Write("a.txt", "a as backed up");
            m.Write("sub/b.txt", "b as backed up");
            const std::string archive = m.Run(true);
            std::filesystem::remove_all(m.Root());
            const std::string into = m.home.dir / "elsewhere/";

            testsupport::BoxAnswers boxes;
            CZkBkDiskRead window(ArchiveRequest(m, archive), nullptr);
            window.show();
            QWidget* choice = window.DestinationBox();
            QVERIFY(choice && choice->isVisible());
            auto* other = windowtest::FindById<QRadioButton>(choice, RestoreDestinationBox::kOther);
            auto* folder = windowtest::FindById<QLineEdit>(choice, RestoreDestinationBox::kFolder);
            QVERIFY(!folder->isEnabled());
            other->setChecked(true);
            QVERIFY(folder->isEnabled());
            folder->setText(QStringLiteral("relativa"));
            window.StartButton()->click();
            QCOMPARE(boxes.Texts().size(), 1);
            QVERIFY(!window.IsRunning());

            folder->setText(QString::fromStdString(into));
            QStringList shown;
            WhenDialogShows([&shown](QDialog* dialog) {
                auto* folders = qobject_cast<CZkBkRootFoldersDlg*>(dialog);
                QVERIFY(folders);
                shown << folders->List()->topLevelItem(0)->text(1);
                Button(folders, CZkBkRootFoldersDlg::Ok)->click();
            });
            window.StartButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 120000));
            QCOMPARE(window.result(), 1);
            QCOMPARE(shown, QStringList{QString::fromStdString(into)});
            QVERIFY(ReadTree(into) == m.trees.back());
            QVERIFY(!std::filesystem::exists(m.Root()));
        }
        QVERIFY2(checks.Failures().isEmpty(), qPrintable(checks.Failures()));
    }
};

QB_QTEST_MAIN(TestDiskReadWindow)
#include "TestDiskReadWindow.moc"
