// The archive manager on a real chain made by the engine (a full backup and two incrementals, each
// changing one file): the tree, the ticks and how they spread, the "Mostrar Nuevos" filter, the
// context menu of each kind of item, and the removal of archives: the later ones that need an
// archive are named before it goes (their chains read off the window thread, which keeps running
// meanwhile and may close), a failed delete keeps the entry, a missing file lets it go.
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QThread>
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "gui/widgets/HelpPages.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Places.h"
#include "engine/archives/ArchiveRemoval.h"
#include "restore/archives/CZkBkSaveToDiskDlg.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;
using Dlg = CZkBkSaveToDiskDlg;

namespace {

// GoogleTest checks of the shared home, made outside any GoogleTest test, land here.
int HomeFailures() {
    const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    int failed = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        failed += result.GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

QString Name(const std::string& path) { return QString::fromStdString(fs::path(path).filename().string()); }

QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (grey)"));
    return texts;
}

// Runs the window thread's events until `count` message boxes were seen (and answered).
bool WaitForBoxes(const testsupport::BoxAnswers& boxes, int count) {
    return testsupport::WaitFor([&] {
        QCoreApplication::processEvents();
        return boxes.Texts().size() >= count;
    });
}

// Holds each reading of an archive's chain where it has written the catalogue out of the archive,
// until released. A reading on the window thread is only noted: holding it there would hang the
// test. Installed once for the whole program, so that a late reader never meets a hook going away.
class HeldChainReading {
public:
    static HeldChainReading& Instance() {
        static HeldChainReading held;
        return held;
    }
    void Arm() {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_released = false;
        m_onWindowThread = false;
        m_entered = m_left = 0;
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_armed = false;
        }
        m_wake.notify_all();
    }
    bool WaitUntilHeld() {
        return testsupport::WaitFor([this] {
            std::lock_guard lock(m_mutex);
            return m_entered > m_left;
        });
    }
    // After a release: every held reading has gone on past the hook.
    bool WaitUntilLeft() {
        return testsupport::WaitFor([this] {
            std::lock_guard lock(m_mutex);
            return m_entered == m_left;
        });
    }
    bool ReadOnWindowThread() {
        std::lock_guard lock(m_mutex);
        return m_onWindowThread;
    }

private:
    HeldChainReading() {
        platform::AtomicFile::WrittenHook = [this](const std::string& tempPath) { Hold(tempPath); };
    }
    void Hold(const std::string& tempPath) {
        if (fs::path(tempPath).filename().string().rfind("LastFilesList.lst", 0) != 0)
            return;
        std::unique_lock lock(m_mutex);
        if (!m_armed)
            return;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_onWindowThread = true;
            return;
        }
        ++m_entered;
        // Bounded, so that a test that fails never hangs.
        m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        ++m_left;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_released = false;
    bool m_onWindowThread = false;
    int m_entered = 0;
    int m_left = 0;
};

// The chain folders readers make in the program's temporary folder (each goes when its reading ends).
int ChainFolders() {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(platform::ProgramTempFolder(), error))
        count += entry.path().filename().string().rfind("chain-", 0) == 0 ? 1 : 0;
    return count;
}

}  // namespace

class TestArchiveManager : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::RestoreHome> m_home;
    std::string m_full, m_first, m_second;  // the chain, oldest first

    std::unique_ptr<Dlg> Open() {
        Dlg::Context context;
        context.services = engine::ProgramServices({.manager = m_home->home.manager.get(), .archiveIndex = &m_home->index, .config = &m_home->home.config});
        auto dialog = std::make_unique<Dlg>(context, nullptr);
        dialog->show();
        return dialog;
    }
    static QTreeWidgetItem* Project(Dlg& dialog) { return dialog.Tree()->topLevelItem(0)->child(0); }
    // The archive item of a path, or null.
    static QTreeWidgetItem* ItemOf(Dlg& dialog, const std::string& path) {
        QTreeWidgetItem* project = Project(dialog);
        for (int i = 0; project && i < project->childCount(); ++i) {
            if (Dlg::ArchiveOf(project->child(i))->GetPath() == path)
                return project->child(i);
        }
        return nullptr;
    }
    static QStringList Archives(Dlg& dialog) {
        QStringList names;
        QTreeWidgetItem* project = Project(dialog);
        for (int i = 0; project && i < project->childCount(); ++i)
            names << project->child(i)->text(0).section(QStringLiteral("  "), 0, 0);
        return names;
    }

private slots:
    void initTestCase() {
        m_home = std::make_unique<testsupport::RestoreHome>();
        m_home->AddProject();
        m_home->targetFolder = m_home->home.config.BackupFolder + "Docs/";
        m_home->Write("a.txt", "first a");
        m_home->Write("b.txt", "first b");
        m_full = m_home->Run(true);
        m_home->Write("a.txt", "second a");
        m_first = m_home->Run(false);
        m_home->Write("b.txt", "second b");
        m_second = m_home->Run(false);
        QCOMPARE(HomeFailures(), 0);
    }
    void cleanupTestCase() { m_home.reset(); }
    void cleanup() { QCOMPARE(HomeFailures(), 0); }

    // F1 anywhere in the window and its "Ayuda" button open the archive manager's help page.
    void f1AndAyudaOpenItsHelp() {
        testsupport::TempDir help;
        for (const char* page : {"index.html", "archive-manager.html"})
            QVERIFY(platform::WriteFileAtomic(help / page, "<html><body>help</body></html>").Ok());
        gui::SetHelpFolder(QString::fromStdString(help.Path()));
        testsupport::OpenerStandIn opener;
        auto dialog = Open();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTest::keyClick(dialog->Tree(), Qt::Key_F1);
        const QString page = QString::fromStdString(help / "archive-manager.html");
        QTRY_COMPARE(opener.Opened(), QStringList({page}));
        dialog->Button(9)->click();
        QTRY_COMPARE(opener.Opened(), QStringList({page, page}));
        QTRY_COMPARE(gui::OpenersRunning(), 0);
        gui::SetHelpFolder({});
    }

    // Projects > Docs > the archives, newest first, unsaved in bold with their size in KB.
    void treeShowsTheChain() {
        auto dialog = Open();
        QTreeWidgetItem* root = dialog->Tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Projects"));
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(Project(*dialog)->text(0), QStringLiteral("Docs"));
        QVERIFY(Project(*dialog)->font(0).bold());
        QCOMPARE(Archives(*dialog), (QStringList{Name(m_second), Name(m_first), Name(m_full)}));
        QTreeWidgetItem* full = ItemOf(*dialog, m_full);
        QVERIFY(full->font(0).bold());
        const uint64_t kb = fs::file_size(m_full) / 1024;
        QCOMPARE(full->text(0), QStringLiteral("%1  (%2 KB)").arg(Name(m_full)).arg(kb ? kb : 1));
        QCOMPARE(dialog->SelectionText()->text(), QStringLiteral("Selected 0 item(s) (0 bytes)"));
        QCOMPARE(dialog->minimumSize(), QSize(450, 350));
        QVERIFY(dialog->Button(Dlg::kSaveToDisk)->isHidden());
        QVERIFY(dialog->Button(Dlg::kZipRecovery)->isHidden());
    }

    // A tick goes down to every descendant; each ancestor is ticked, empty or grey by its children.
    void ticksSpread() {
        auto dialog = Open();
        QTreeWidgetItem* root = dialog->Tree()->topLevelItem(0);
        QTreeWidgetItem* project = Project(*dialog);
        dialog->SetCheck(project, Dlg::kToggle);
        for (int i = 0; i < project->childCount(); ++i)
            QCOMPARE(Dlg::CheckOf(project->child(i)), int(Dlg::kTicked));
        QCOMPARE(Dlg::CheckOf(root), int(Dlg::kTicked));
        QVERIFY(dialog->SelectionText()->text().startsWith(QStringLiteral("Selected 3 item(s)")));

        // A click on the box of one archive (Qt turns it, the dialog spreads it).
        ItemOf(*dialog, m_first)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(Dlg::CheckOf(project), int(Dlg::kPartly));
        QCOMPARE(Dlg::CheckOf(root), int(Dlg::kPartly));
        QVERIFY(dialog->SelectionText()->text().startsWith(QStringLiteral("Selected 2 item(s)")));

        // Space on the selected item: a grey project becomes ticked, with all below it.
        dialog->Tree()->setCurrentItem(project);
        QTest::keyClick(dialog->Tree(), Qt::Key_Space);
        QCOMPARE(Dlg::CheckOf(ItemOf(*dialog, m_first)), int(Dlg::kTicked));
        QCOMPARE(Dlg::CheckOf(root), int(Dlg::kTicked));
        dialog->SetCheck(root, Dlg::kUnticked);
        QCOMPARE(Dlg::CheckOf(ItemOf(*dialog, m_second)), int(Dlg::kUnticked));
        QCOMPARE(dialog->SelectionText()->text(), QStringLiteral("Selected 0 item(s) (0 bytes)"));
    }

    // Only unsaved archives while "Mostrar Nuevos" is ticked; every archive once it is cleared.
    void filterShowsNewOnly() {
        const auto first = m_home->index.GetProject("Docs", false)->FindArchive(m_first);
        first->SetSaved(true);
        auto dialog = Open();
        QCOMPARE(Archives(*dialog), (QStringList{Name(m_second), Name(m_full)}));
        dialog->ShowNewCheck()->click();
        QCOMPARE(Archives(*dialog), (QStringList{Name(m_second), Name(m_first), Name(m_full)}));
        QVERIFY(!ItemOf(*dialog, m_first)->font(0).bold());
        QVERIFY(ItemOf(*dialog, m_full)->font(0).bold());
        dialog->ShowNewCheck()->click();
        QCOMPARE(Archives(*dialog), (QStringList{Name(m_second), Name(m_full)}));

        // Nothing unsaved: the filter leaves the root alone.
        m_home->index.GetProject("Docs", false)->SetAllSaved(true);
        auto saved = Open();
        QCOMPARE(saved->Tree()->topLevelItem(0)->childCount(), 0);
        m_home->index.GetProject("Docs", false)->SetAllSaved(false);
    }

    void contextMenuPerKind() {
        auto dialog = Open();
        QTreeWidgetItem* root = dialog->Tree()->topLevelItem(0);
        std::unique_ptr<QMenu> menu(dialog->BuildContextMenu(root));
        QCOMPARE(MenuTexts(menu.get()), QStringList{QStringLiteral("&Propiedades\tAlt+Enter (grey)")});
        menu.reset(dialog->BuildContextMenu(Project(*dialog)));
        QCOMPARE(MenuTexts(menu.get()), (QStringList{QStringLiteral("&Propiedades\tAlt+Enter"), QStringLiteral("-"),
                                                     QStringLiteral("Eliminar\tDel")}));
        menu.reset(dialog->BuildContextMenu(ItemOf(*dialog, m_full)));
        QCOMPARE(MenuTexts(menu.get()),
                 (QStringList{QStringLiteral("&Propiedades\tAlt+Enter"), QStringLiteral("&Ver\tAlt+V"),
                              QStringLiteral("&Explorar\tAlt+B"), QStringLiteral("-"), QStringLiteral("Eliminar\tDel")}));
    }

    // Which later archives need one: the newest is needed by none; the full backup only by the
    // first incremental (the second changed b.txt, the last file the full backup still held).
    // "Restaurar" on an archive item opens the restore window on that archive (mode 0); closing it
    // brings the person back to the manager with its tree as it was.
    void restoreOpensTheRestoreWindowOnTheArchive() {
        auto dialog = Open();
        QTreeWidgetItem* item = ItemOf(*dialog, m_first);
        QVERIFY(item);
        dialog->Tree()->setCurrentItem(item);
        QVERIFY(dialog->Button(Dlg::kRestore)->isEnabled());
        int mode = -1;
        testsupport::WhenDialogShows([&mode](QDialog* shown) {
            if (auto* window = qobject_cast<CZkBkDiskRead*>(shown))
                mode = window->Mode();
            shown->reject();
        });
        dialog->Button(Dlg::kRestore)->click();
        QCOMPARE(mode, 0);
        QCOMPARE(Archives(*dialog).size(), 3);
    }

    // The later archives' chains are read off the window thread: meanwhile the window answers, shows
    // the busy cursor and greys the commands that must wait (a second removal, restores,
    // properties, the filter), and the question comes once the chains are read.
    void windowRunsWhileChainsAreRead() {
        auto dialog = Open();
        dialog->SetCheck(ItemOf(*dialog, m_full), Dlg::kTicked);
        HeldChainReading& held = HeldChainReading::Instance();
        held.Arm();
        testsupport::BoxAnswers boxes;
        boxes.Then(QMessageBox::No);
        dialog->Button(Dlg::kRemove)->click();
        QVERIFY2(!held.ReadOnWindowThread(), "the chains were read on the window thread");
        QVERIFY(held.WaitUntilHeld());

        bool timerRan = false;
        QTimer::singleShot(0, dialog.get(), [&timerRan] { timerRan = true; });
        QVERIFY(testsupport::WaitFor([&] {
            QCoreApplication::processEvents();
            return timerRan;
        }));
        QVERIFY(boxes.Texts().isEmpty());
        QCOMPARE(dialog->cursor().shape(), Qt::BusyCursor);
        for (int control : {Dlg::kRemove, Dlg::kRestore, Dlg::kRestoreFromDisk, Dlg::kProperties})
            QVERIFY2(!dialog->Button(control)->isEnabled(), qPrintable(dialog->Button(control)->text()));
        QVERIFY(!dialog->ShowNewCheck()->isEnabled());
        for (int control : {Dlg::kView, Dlg::kExplore, Dlg::kClose})
            QVERIFY2(dialog->Button(control)->isEnabled(), qPrintable(dialog->Button(control)->text()));
        // The keys of the greyed commands wait too.
        dialog->Tree()->setCurrentItem(ItemOf(*dialog, m_second));
        QTest::keyClick(dialog->Tree(), Qt::Key_Delete);

        held.Release();
        QVERIFY(WaitForBoxes(boxes, 1));
        const QString question = boxes.Texts().front();
        QVERIFY2(question.startsWith(QStringLiteral("Do you want to erase archive [%1]?").arg(Name(m_full))), qPrintable(question));
        QVERIFY2(question.contains(Name(m_first)) && !question.contains(Name(m_second)), qPrintable(question));
        QVERIFY(held.WaitUntilLeft());
        QVERIFY(testsupport::WaitFor([] { return ChainFolders() == 0; }));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Texts().size(), 1);
        QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
        for (int control : {Dlg::kRemove, Dlg::kRestore, Dlg::kRestoreFromDisk, Dlg::kProperties})
            QVERIFY(dialog->Button(control)->isEnabled());
        QVERIFY(dialog->ShowNewCheck()->isEnabled());
        QVERIFY(fs::exists(m_full));
        QCOMPARE(Archives(*dialog).size(), 3);
    }

    // Closing the window while the chains are read ends it within the worker's bound; the reading
    // left behind asks nothing and touches nothing, whether the window object is still there or gone.
    void closeWhileChainsAreRead_data() {
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("closed") << false;
        QTest::newRow("closed and deleted") << true;
    }
    void closeWhileChainsAreRead() {
        QFETCH(bool, deleteFirst);
        auto dialog = Open();
        dialog->SetCheck(ItemOf(*dialog, m_full), Dlg::kTicked);
        HeldChainReading& held = HeldChainReading::Instance();
        held.Arm();
        testsupport::BoxAnswers boxes(QMessageBox::No);
        dialog->OnRemove();
        QVERIFY2(!held.ReadOnWindowThread(), "the chains were read on the window thread");
        QVERIFY(held.WaitUntilHeld());
        dialog->Button(Dlg::kClose)->click();
        QVERIFY(!dialog->isVisible());
        if (deleteFirst)
            dialog.reset();
        held.Release();
        QVERIFY(held.WaitUntilLeft());
        QVERIFY(testsupport::WaitFor([] {
            QCoreApplication::processEvents();
            return ChainFolders() == 0;
        }));
        QCoreApplication::processEvents();
        QVERIFY(boxes.Texts().isEmpty());
        QVERIFY(fs::exists(m_full));
        QVERIFY(m_home->index.GetProject("Docs", false)->FindArchive(m_full));
    }

    void removingTheNewestNamesNoOther() {
        const engine::ArchiveList none = engine::FindDependentArchives(
            {m_home->index.GetProject("Docs", false)->FindArchive(m_second)});
        QVERIFY(none.empty());
        const engine::ArchiveList needFull = engine::FindDependentArchives(
            {m_home->index.GetProject("Docs", false)->FindArchive(m_full)});
        QCOMPARE(needFull.size(), size_t(1));
        QCOMPARE(needFull.front()->GetPath(), m_first);
    }

    // Removing the first incremental names the second, whose file b.txt it does not hold but whose
    // a.txt it does; "No", the default, keeps everything; "Si" deletes the file and the entry, and BkFiles.lst
    // says so.
    void removeNamesTheArchivesThatNeedIt() {
        auto dialog = Open();
        dialog->SetCheck(ItemOf(*dialog, m_first), Dlg::kTicked);
        testsupport::BoxAnswers boxes;
        boxes.Then(QMessageBox::No);
        dialog->OnRemove();
        QVERIFY(WaitForBoxes(boxes, 1));
        const QString question = boxes.Texts().front();
        QVERIFY2(question.startsWith(QStringLiteral("Do you want to erase archive [%1]?\n Warning, it can't be restored!").arg(Name(m_first))),
                 qPrintable(question));
        QVERIFY2(question.contains(Name(m_second)), qPrintable(question));
        QVERIFY2(!question.contains(Name(m_full)), qPrintable(question));
        QCOMPARE(boxes.SeenBoxes().front().defaultButton, QMessageBox::No);  // Enter keeps the archive
        QVERIFY(fs::exists(m_first));
        QVERIFY(ItemOf(*dialog, m_first));

        boxes.Clear();
        boxes.Then(QMessageBox::Yes);
        dialog->OnRemove();
        QVERIFY(WaitForBoxes(boxes, 1));
        QVERIFY(!fs::exists(m_first));
        QVERIFY(!ItemOf(*dialog, m_first));
        QVERIFY(!m_home->index.GetProject("Docs", false)->FindArchive(m_first));
        QCOMPARE(Dlg::CheckOf(Project(*dialog)), int(Dlg::kUnticked));
        CBkArchiveIndex reread(&m_home->home.config);
        reread.Load();
        for (const auto& archive : reread.GetUnsavedArchives())
            QVERIFY(archive->GetPath() != m_first);
    }

    // A delete that fails is told and keeps the entry; a file already gone lets its entry go.
    void failedDeleteKeepsTheEntry() {
        const std::string aside = m_second + ".aside";
        fs::rename(m_second, aside);
        fs::create_directory(m_second);  // a folder where the archive was: the delete fails
        auto dialog = Open();
        dialog->Tree()->setCurrentItem(ItemOf(*dialog, m_second));
        testsupport::BoxAnswers boxes;
        boxes.Then(QMessageBox::Yes).Then(QMessageBox::Ok);
        QTest::keyClick(dialog->Tree(), Qt::Key_Delete);
        QVERIFY(WaitForBoxes(boxes, 2));
        QVERIFY2(boxes.Texts().at(1).startsWith(QStringLiteral("No se puede borrar el archivo [%1]:").arg(Name(m_second))),
                 qPrintable(boxes.Texts().at(1)));
        QVERIFY(m_home->index.GetProject("Docs", false)->FindArchive(m_second));
        QVERIFY(ItemOf(*dialog, m_second));
        fs::remove(m_second);

        // Now the file is missing altogether: the entry goes without a word.
        boxes.Clear();
        boxes.Then(QMessageBox::Yes);
        QTest::keyClick(dialog->Tree(), Qt::Key_Delete);
        QVERIFY(WaitForBoxes(boxes, 1));
        QVERIFY(!m_home->index.GetProject("Docs", false)->FindArchive(m_second));
        QVERIFY(!ItemOf(*dialog, m_second));
        fs::rename(aside, m_second);
    }

    // "Remover" with nothing ticked and the root selected does nothing.
    void removeWithNothingDoesNothing() {
        auto dialog = Open();
        testsupport::BoxAnswers boxes;
        dialog->Tree()->setCurrentItem(dialog->Tree()->topLevelItem(0));
        dialog->Button(Dlg::kRemove)->click();
        QVERIFY(boxes.Texts().isEmpty());
    }

    // Archives written with a password keep their catalogue encrypted: the removal asks for the
    // password once and, given it, names only the later archive that needs the removed one; without
    // it (Cancelar), or with a wrong one, it names every later archive, as one that may need it.
    // (Last: it adds a project to the shared home.)
    void removalReadsEncryptedChainsWithThePassword() {
        const std::shared_ptr<CBkRunControl> docs = m_home->control;
        m_home->control = m_home->home.AddProject("Safe", [&](CBkProject& project) {
            testsupport::RunHome::AddRoot(project, m_home->Root());
            project.SetPassword("safe pass");
            project.bStrongEncryption = true;
        });
        m_home->targetFolder = m_home->home.config.BackupFolder + "Safe/";
        m_home->Write("a.txt", "third a");
        const std::string full = m_home->Run(true);
        m_home->Write("a.txt", "fourth a");
        const std::string first = m_home->Run(false);  // needs the full run's b.txt
        m_home->Write("b.txt", "third b");
        const std::string second = m_home->Run(false);  // needs nothing of the full run
        m_home->control = docs;
        QCOMPARE(HomeFailures(), 0);

        const struct {
            const char* name;
            int answer;
            const char* password;
            bool namesSecond;
        } cases[] = {{"the password", CZkBkPasswordDlg::Ok, "safe pass", false},
                     {"a wrong one", CZkBkPasswordDlg::Ok, "wrong", true},
                     {"none", CZkBkPasswordDlg::Cancel, "", true}};
        for (const auto& c : cases) {
            auto dialog = Open();
            QTreeWidgetItem* safe = nullptr;
            for (int i = 0; i < dialog->Tree()->topLevelItem(0)->childCount(); ++i) {
                if (dialog->Tree()->topLevelItem(0)->child(i)->text(0) == QStringLiteral("Safe"))
                    safe = dialog->Tree()->topLevelItem(0)->child(i);
            }
            QVERIFY(safe);
            QTreeWidgetItem* fullItem = nullptr;
            for (int i = 0; i < safe->childCount(); ++i) {
                if (Dlg::ArchiveOf(safe->child(i))->GetPath() == full)
                    fullItem = safe->child(i);
            }
            QVERIFY(fullItem);
            dialog->Tree()->setCurrentItem(fullItem);
            int asked = 0;
            testsupport::WhenDialogShows([&](QDialog* password) {
                ++asked;
                QVERIFY(qobject_cast<CZkBkPasswordDlg*>(password));
                password->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.password));
                password->done(c.answer);
            });
            testsupport::BoxAnswers boxes(QMessageBox::No);
            dialog->OnRemove();
            QVERIFY2(WaitForBoxes(boxes, 1), c.name);
            QCOMPARE(asked, 1);
            const QString question = boxes.Texts().front();
            QVERIFY2(question.contains(Name(first)), qPrintable(question));
            QVERIFY2(question.contains(Name(second)) == c.namesSecond, qPrintable(question));
            QVERIFY(fs::exists(full));
        }
    }
};

QB_QTEST_MAIN(TestArchiveManager)
#include "TestArchiveManager.moc"
