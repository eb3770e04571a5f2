// Editing a folder on the folder page: masks added through the file-type chooser, changed in the
// edit dialog and deleted after the question, each change shown at once in the file list's checks;
// "Usar esta Carpeta" making and dropping a sub-folder's entry; a file added to a list from the file
// list, by type or by name; the sort commands.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "common/CIniFile.h"
#include "editor/folders/CAddToListDialog.h"
#include "editor/folders/CPropBkMasks.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "gui/widgets/ControlId.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkFolderItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempDir.h"

namespace {

using foldertest::TestEditor;
using foldertest::WhenModal;
using projects::IncludeMethod;

template <class Control>
Control* FindById(QWidget* within, int id) {
    for (Control* child : within->findChildren<Control*>())
        if (gui::GetControlId(child) == id)
            return child;
    return nullptr;
}

// Types a custom mask into the chooser and confirms it.
void ChooseCustom(QObject& scope, const char* mask) {
    WhenModal<CFileTypeSelectDialog>(&scope, [mask](CFileTypeSelectDialog* chooser) {
        FindById<QLineEdit>(chooser, CFileTypeSelectDialog::kExtension)->setText(QString::fromLatin1(mask));
        chooser->accept();
    });
}

void AnswerQuestion(QObject& scope, QMessageBox::StandardButton answer) {
    WhenModal<QMessageBox>(&scope, [answer](QMessageBox* box) { box->button(answer)->click(); });
}

class FolderPageEditingTest : public ::testing::Test, protected foldertest::WithApplication {
protected:
    FolderPageEditingTest() {
        for (const char* file : {"a.doc", "b.txt", "c.log", "Makefile", "Sub/s.doc", "Sub/t.txt"})
            dir.WriteFile("root/" + std::string(file), "data");
        auto owned = std::make_unique<CBkRootItem>(&project);
        (void)owned->SetRootPath(dir / "root/");
        root = project.AddRoot(std::move(owned));
        root->GetDefaultFolder().iIncludeMethod = IncludeMethod::Matching;
        editor.includeChooser = &includeChooser;
        editor.excludeChooser = &excludeChooser;
        page.setEnabled(true);
        page.show();
    }
    std::set<std::string> Marked() const {
        std::set<std::string> names;
        for (const std::string& path : foldertest::Marked(page))
            names.insert(path.substr((dir / "root/").size()));
        return names;
    }
    int SelectFile(const std::string& name) {
        const int row = page.Files()->FindRow(name);
        page.FileList()->setCurrentIndex(page.Files()->index(row, 0));
        return row;
    }

    testsupport::TempDir dir;
    CZkBkConfig config;
    CBkProject project{dir / "Projects/Docs", nullptr};
    CBkRootItem* root = nullptr;
    CFileTypeSelectDialog includeChooser{&config, true};
    CFileTypeSelectDialog excludeChooser{&config, false};
    TestEditor editor{project};
    CPropBkFolder page{&editor};
    QObject scope;  // goes first: no answer waits beyond the test
};

TEST_F(FolderPageEditingTest, MasksAddedChangedAndDeletedShowAtOnce) {
    foldertest::ShowFolder(page, editor, *root, "");
    EXPECT_EQ(Marked(), std::set<std::string>{});
    CPropBkIncludeMasks& include = *page.IncludePage();

    ChooseCustom(scope, "*.doc");
    QTest::mouseClick(FindById<QPushButton>(&include, CPropBkMaskPage::kAdd), Qt::LeftButton);
    ASSERT_EQ(root->GetDefaultFolder().IncludeList.GetSize(), 1);
    EXPECT_EQ(root->GetDefaultFolder().IncludeList[0].flags, 0x26);
    EXPECT_EQ(include.MaskList()->topLevelItem(0)->text(2), QStringLiteral("DNO"));
    EXPECT_EQ(editor::OptionLetters(0x26), "DNO");
    EXPECT_EQ(editor::OptionLetters(0x6E), "DNCOH");
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc"}));

    // Changed to "*.txt" in the edit dialog: the checks follow.
    WhenModal<CFileTypeEditDialog>(&scope, [](CFileTypeEditDialog* edit) {
        FindById<QLineEdit>(edit, CFileTypeEditDialog::kExtension)->setText(QStringLiteral("*.txt"));
        edit->accept();
    });
    QTest::mouseClick(FindById<QPushButton>(&include, CPropBkMaskPage::kEdit), Qt::LeftButton);
    EXPECT_EQ(root->GetDefaultFolder().IncludeList[0].mask, "*.txt");
    EXPECT_EQ(Marked(), (std::set<std::string>{"b.txt"}));

    // "Todo" takes everything not excluded; an exclude mask then leaves its files out.
    include.SetIncludeMethod(1);
    EXPECT_EQ(editor.overlay, 1);
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "c.log", "Makefile"}));
    ChooseCustom(scope, "*.log");
    QTest::mouseClick(FindById<QPushButton>(page.ExcludePage(), CPropBkMaskPage::kAdd), Qt::LeftButton);
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList[0].flags, 0);
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "Makefile"}));

    // Deleting asks first; "No" keeps the mask.
    page.ExcludePage()->MaskList()->setCurrentItem(page.ExcludePage()->MaskList()->topLevelItem(0));
    AnswerQuestion(scope, QMessageBox::No);
    page.ExcludePage()->DeleteMask();
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 1);
    AnswerQuestion(scope, QMessageBox::Yes);
    page.ExcludePage()->DeleteMask();
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 0);
    EXPECT_EQ(page.ExcludePage()->MaskList()->topLevelItemCount(), 0);
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "c.log", "Makefile"}));

    include.SetIncludeMethod(2);
    EXPECT_EQ(Marked(), std::set<std::string>{});
}

// A file without an extension has no type: the mask "*" would leave out (or take) every file of
// the folder. It goes into the list by its name.
TEST_F(FolderPageEditingTest, AFileWithoutExtensionIsAddedByItsName) {
    root->GetDefaultFolder().iIncludeMethod = IncludeMethod::All;
    foldertest::ShowFolder(page, editor, *root, "");
    ASSERT_GE(SelectFile("Makefile"), 0);
    WhenModal<CAddToListDialog>(&scope, [](CAddToListDialog* ask) {
        EXPECT_FALSE(ask->AsType()->isEnabled());
        EXPECT_TRUE(ask->AsName()->isChecked());
        EXPECT_EQ(ask->windowTitle(), QStringLiteral("Añadir exclude lista de archivos"));
        ask->accept();
    });
    QTest::keyClick(page.FileList(), Qt::Key_Delete);
    ASSERT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 1);
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList[0].mask, "Makefile");
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "c.log"}));

    // A file with an extension is offered as its type first.
    ASSERT_GE(SelectFile("c.log"), 0);
    WhenModal<CAddToListDialog>(&scope, [](CAddToListDialog* ask) {
        EXPECT_TRUE(ask->AsType()->isChecked());
        EXPECT_EQ(ask->AsType()->text(), QStringLiteral("Como tipo de archivo (*.log)"));
        ask->accept();
    });
    ChooseCustom(scope, "*.log");
    page.OnAddToList(false);
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt"}));
}

// A file added by its exact name stands for that file alone, even when its name holds "*" or
// "?"; a name the stored list cannot hold (";") is refused with a word, the list unchanged.
TEST_F(FolderPageEditingTest, AnExactNameMatchesThatFileAlone) {
    for (const char* file : {"report*.txt", "report-2025.txt", "a;b.doc"})
        dir.WriteFile("root/" + std::string(file), "data");
    root->GetDefaultFolder().iIncludeMethod = IncludeMethod::All;
    foldertest::ShowFolder(page, editor, *root, "");
    const auto byName = [this] {
        WhenModal<CAddToListDialog>(&scope, [](CAddToListDialog* ask) {
            ask->AsName()->setChecked(true);
            ask->accept();
        });
    };
    ASSERT_GE(SelectFile("report*.txt"), 0);
    byName();
    WhenModal<CFileTypeSelectDialog>(&scope, [](CFileTypeSelectDialog* chooser) { chooser->accept(); });
    page.OnAddToList(false);
    ASSERT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 1);
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList[0].mask, "report*.txt");
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "c.log", "Makefile", "report-2025.txt", "a;b.doc"}));
    // And so it stays after the project is saved and read again.
    CBkFolderItem copy(nullptr);
    CIniFile ini(dir / "types.ini");
    root->GetDefaultFolder().Write(ini, "Folder");
    ASSERT_TRUE(copy.Read(ini, "Folder"));
    EXPECT_EQ(copy.ExcludeList.Match("report-2025.txt", true), -1);
    EXPECT_EQ(copy.ExcludeList.Match("report*.txt", true), 0);

    // A name keeps its case: "Nota.txt" leaves "nota.txt" in.
    for (const char* file : {"Nota.txt", "nota.txt"})
        dir.WriteFile("root/" + std::string(file), "data");
    foldertest::ShowFolder(page, editor, *root, "");
    ASSERT_GE(SelectFile("Nota.txt"), 0);
    byName();
    WhenModal<CFileTypeSelectDialog>(&scope, [](CFileTypeSelectDialog* chooser) { chooser->accept(); });
    page.OnAddToList(false);
    ASSERT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 2);
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList.Find("Nota.txt"), 0);
    EXPECT_EQ(Marked(), (std::set<std::string>{"a.doc", "b.txt", "c.log", "Makefile", "report-2025.txt", "a;b.doc",
                                               "nota.txt"}));

    ASSERT_GE(SelectFile("a;b.doc"), 0);
    byName();
    QStringList told;
    WhenModal<QMessageBox>(&scope, [&told](QMessageBox* box) {
        told << box->text();
        box->accept();
    });
    page.OnAddToList(false);
    EXPECT_EQ(root->GetDefaultFolder().ExcludeList.GetSize(), 2);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("no debe contener \";\""))) << told.front().toStdString();
}

TEST_F(FolderPageEditingTest, UseThisFolderMakesAndDropsTheEntry) {
    CBkFolderItem& top = root->GetDefaultFolder();
    top.IncludeList.Add(CBkFileType{"", "*.doc", "", 0x26});
    foldertest::ShowFolder(page, editor, *root, "Sub/");
    // Unlisted: the root's rules, the tabs hidden.
    EXPECT_FALSE(page.IsFolderUsed());
    EXPECT_FALSE(page.Tabs()->isVisibleTo(&page));
    EXPECT_EQ(Marked(), (std::set<std::string>{"Sub/s.doc"}));

    // Ticked: an entry of its own starts empty, so nothing is taken until a mask is added.
    page.SetFolderUsed(true);
    EXPECT_TRUE(page.Tabs()->isVisibleTo(&page));
    EXPECT_EQ(editor.overlay, 0);
    EXPECT_EQ(Marked(), std::set<std::string>{});
    ChooseCustom(scope, "*.txt");
    page.IncludePage()->AddMask({});
    EXPECT_EQ(Marked(), (std::set<std::string>{"Sub/t.txt"}));
    ASSERT_TRUE(page.SaveData(true));
    CBkFolderItem* listed = root->FindFolder("Sub/");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(editor.entry, listed);
    EXPECT_EQ(listed->IncludeList[0].mask, "*.txt");
    EXPECT_EQ(listed->uDetectChanges & 0xFF, 0x27u);

    // Unticked and left: the entry goes, the root's rules apply again.
    foldertest::ShowFolder(page, editor, *root, "Sub/");
    EXPECT_TRUE(page.IsFolderUsed());
    page.SetFolderUsed(false);
    EXPECT_EQ(Marked(), (std::set<std::string>{"Sub/s.doc"}));
    ASSERT_TRUE(page.SaveData(true));
    EXPECT_EQ(root->FindFolder("Sub/"), nullptr);
    EXPECT_EQ(editor.entry, nullptr);
    EXPECT_EQ(editor.overlay, -1);
}

// Every box that makes a folder read by a second root is refused where it is ticked, and stays as it
// was: "Usar esta Carpeta" on a sub-folder (its sub-folders on by default), the sub-folder entry's
// own "Incluir Subcarpetas", the root's, and a folder left out taken back. A sub-folder whose name
// holds a line break cannot have an entry: refused on the tick, not only at OK.
TEST_F(FolderPageEditingTest, BoxesThatWouldNestRootsAreRefusedWhereTicked) {
    auto inner = std::make_unique<CBkRootItem>(&project);
    ASSERT_TRUE(inner->SetRootPath(dir / "root/Sub/deeper/"));
    project.AddRoot(std::move(inner));
    const auto addEntry = [this](const char* relative, bool subFolders, IncludeMethod method) {
        auto entry = std::make_unique<CBkFolderItem>(root);
        entry->RelativePath = relative;
        entry->bRecursive = subFolders;
        entry->iIncludeMethod = method;
        root->AddFolder(std::move(entry));
    };
    root->GetDefaultFolder().bRecursive = false;
    const QCheckBox* subFolders = page.IncludePage()->SubFolders();
    const auto refusedOnce = [](const testsupport::BoxAnswers& boxes, const char* said) {
        return boxes.Texts().size() == 1 && boxes.Texts().front().contains(QString::fromUtf8(said));
    };

    {  // "Usar esta Carpeta" on Sub/
        SCOPED_TRACE("use this folder");
        foldertest::ShowFolder(page, editor, *root, "Sub/");
        testsupport::BoxAnswers boxes;
        page.SetFolderUsed(true);
        EXPECT_TRUE(refusedOnce(boxes, "dos veces")) << boxes.Texts().join('|').toStdString();
        EXPECT_FALSE(page.IsFolderUsed());
        ASSERT_TRUE(page.SaveData(true));
        EXPECT_EQ(root->FindFolder("Sub/"), nullptr);
    }
    {  // the root's own box
        SCOPED_TRACE("the root's box");
        foldertest::ShowFolder(page, editor, *root, "");
        testsupport::BoxAnswers boxes;
        page.IncludePage()->SubFolders()->click();
        EXPECT_TRUE(refusedOnce(boxes, "dos veces")) << boxes.Texts().join('|').toStdString();
        EXPECT_FALSE(subFolders->isChecked());
        ASSERT_TRUE(page.SaveData(true));
        EXPECT_FALSE(root->GetDefaultFolder().bRecursive);
    }
    {  // a listed sub-folder without its sub-folders, then its box
        SCOPED_TRACE("the entry's box");
        addEntry("Sub/", false, IncludeMethod::Matching);
        foldertest::ShowFolder(page, editor, *root, "Sub/");
        testsupport::BoxAnswers boxes;
        page.IncludePage()->SubFolders()->click();
        EXPECT_TRUE(refusedOnce(boxes, "dos veces")) << boxes.Texts().join('|').toStdString();
        EXPECT_FALSE(subFolders->isChecked());
        ASSERT_TRUE(page.SaveData(true));
        EXPECT_FALSE(root->FindFolder("Sub/")->bRecursive);
        (void)root->RemoveFolder(root->FindFolder("Sub/"));
    }
    {  // a folder left out, taken back with its sub-folders
        SCOPED_TRACE("a left-out folder taken back");
        addEntry("Sub/", true, IncludeMethod::FolderExcluded);
        foldertest::ShowFolder(page, editor, *root, "Sub/");
        testsupport::BoxAnswers boxes;
        page.IncludePage()->SetIncludeMethod(static_cast<int>(IncludeMethod::All));
        EXPECT_TRUE(refusedOnce(boxes, "dos veces")) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(page.IncludePage()->GetIncludeMethod(), static_cast<int>(IncludeMethod::FolderExcluded));
        EXPECT_EQ(root->FindFolder("Sub/")->iIncludeMethod, IncludeMethod::FolderExcluded);
        (void)root->RemoveFolder(root->FindFolder("Sub/"));
    }
    {  // a name with a line break
        SCOPED_TRACE("a line break");
        dir.WriteFile("root/Li\nne/a.doc", "data");
        foldertest::ShowFolder(page, editor, *root, "Li\nne/");
        testsupport::BoxAnswers boxes;
        page.SetFolderUsed(true);
        EXPECT_TRUE(refusedOnce(boxes, "saltos de línea")) << boxes.Texts().join('|').toStdString();
        EXPECT_FALSE(page.IsFolderUsed());
        ASSERT_TRUE(page.SaveData(true));
        EXPECT_EQ(root->FindFolder("Li\nne/"), nullptr);
    }
    // Where no other root is reached, the same boxes are taken.
    {
        SCOPED_TRACE("apart");
        foldertest::ShowFolder(page, editor, *root, "Other/");
        testsupport::BoxAnswers boxes;
        page.SetFolderUsed(true);
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_TRUE(page.IsFolderUsed());
    }
}

TEST_F(FolderPageEditingTest, SortCommandsAndHeaderClicks) {
    dir.WriteFile("root/zz.a", std::string(5000, 'x'));
    foldertest::ShowFolder(page, editor, *root, "");
    auto names = [this] {
        std::vector<std::string> order;
        for (int row = 0; row < page.Files()->rowCount(); ++row)
            order.push_back(page.Files()->Entry(row).FileName);
        return order;
    };
    page.OnSort(CPropBkFolder::kSortByName);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.doc", "b.txt", "c.log", "Makefile", "zz.a"}));
    page.OnSort(CPropBkFolder::kSortByName);  // again: reversed
    EXPECT_EQ(names().front(), "zz.a");
    page.OnColumnClick(FolderFileModel::kType);
    EXPECT_EQ(names(), (std::vector<std::string>{"Makefile", "zz.a", "a.doc", "c.log", "b.txt"}));
    page.OnColumnClick(FolderFileModel::kSize);
    EXPECT_EQ(names().back(), "zz.a");
    page.OnSort(CPropBkFolder::kSortByDate);
    EXPECT_EQ(page.SortKey(), FolderFileModel::kByDate);
    EXPECT_FALSE(page.SortAscending());  // newest first
    EXPECT_EQ(FolderFileModel::SizeText(0), QStringLiteral("0 KB"));
    EXPECT_EQ(FolderFileModel::SizeText(2047), QStringLiteral("1 KB"));
    EXPECT_EQ(FolderFileModel::SizeText(2048), QStringLiteral("2 KB"));
}

}  // namespace
