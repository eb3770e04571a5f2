// The archive manager on a real chain made by the engine (a full backup and two incrementals, each
// changing one file): the tree, the ticks and how they spread, the "Mostrar Nuevos" filter, the
// context menu of each kind of item, and the removal of archives: the later ones that need an
// archive are named before it goes, a failed delete keeps the entry, a missing file lets it go.
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "restore/archives/ArchiveRemoval.h"
#include "restore/archives/CZkBkSaveToDiskDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "tests/restore/diskread/RestoreHome.h"
#include "tests/support/ModalAnswers.h"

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

}  // namespace

class TestArchiveManager : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::RestoreHome> m_home;
    std::string m_full, m_first, m_second;  // the chain, oldest first

    std::unique_ptr<Dlg> Open() {
        Dlg::Context context;
        context.manager = m_home->home.manager.get();
        context.index = &m_home->index;
        context.config = &m_home->home.config;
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

    void removingTheNewestNamesNoOther() {
        const restore::ArchiveList none = restore::FindDependentArchives(
            {m_home->index.GetProject("Docs", false)->FindArchive(m_second)});
        QVERIFY(none.empty());
        const restore::ArchiveList needFull = restore::FindDependentArchives(
            {m_home->index.GetProject("Docs", false)->FindArchive(m_full)});
        QCOMPARE(needFull.size(), size_t(1));
        QCOMPARE(needFull.front()->GetPath(), m_first);
    }

    // Removing the first incremental names the second, whose file b.txt it does not hold but whose
    // a.txt it does; "No" keeps everything; "Si" deletes the file and the entry, and BkFiles.lst
    // says so.
    void removeNamesTheArchivesThatNeedIt() {
        auto dialog = Open();
        dialog->SetCheck(ItemOf(*dialog, m_first), Dlg::kTicked);
        testsupport::BoxAnswers boxes;
        boxes.Then(QMessageBox::No);
        dialog->OnRemove();
        QCOMPARE(boxes.Texts().size(), 1);
        const QString question = boxes.Texts().front();
        QVERIFY2(question.startsWith(QStringLiteral("Do you want to erase archive [%1]?\n Warning, it can't be restored!").arg(Name(m_first))),
                 qPrintable(question));
        QVERIFY2(question.contains(Name(m_second)), qPrintable(question));
        QVERIFY2(!question.contains(Name(m_full)), qPrintable(question));
        QVERIFY(fs::exists(m_first));
        QVERIFY(ItemOf(*dialog, m_first));

        boxes.Clear();
        boxes.Then(QMessageBox::Yes);
        dialog->OnRemove();
        QCOMPARE(boxes.Texts().size(), 1);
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
        QCOMPARE(boxes.Texts().size(), 2);
        QVERIFY2(boxes.Texts().at(1).startsWith(QStringLiteral("Can't erase archive [%1]:").arg(Name(m_second))),
                 qPrintable(boxes.Texts().at(1)));
        QVERIFY(m_home->index.GetProject("Docs", false)->FindArchive(m_second));
        QVERIFY(ItemOf(*dialog, m_second));
        fs::remove(m_second);

        // Now the file is missing altogether: the entry goes without a word.
        boxes.Clear();
        boxes.Then(QMessageBox::Yes);
        QTest::keyClick(dialog->Tree(), Qt::Key_Delete);
        QCOMPARE(boxes.Texts().size(), 1);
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
};

QTEST_MAIN(TestArchiveManager)
#include "TestArchiveManager.moc"
