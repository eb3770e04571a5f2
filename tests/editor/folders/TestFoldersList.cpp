// The folders list: every root and listed folder of the project, "Ir a" selecting the node in the
// editor and closing, "Borrar" removing a root (after a question, the others renumbered) or a folder
// entry (without one) through the editor, and the dialog's size.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editor/folders/CFoldersLstDlg.h"
#include "editor/folders/CPropBkFolderSelList.h"
#include "editor/window/ProjectTreeImages.h"
#include "projects/project/CBkFolderItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using foldertest::TestEditor;
using foldertest::WhenModal;

class FoldersListTest : public ::testing::Test {
protected:
    FoldersListTest() {
        foldertest::EnsureApplication();
        for (const char* path : {"/data/one/", "/data/two/", "/data/three/"}) {
            auto root = std::make_unique<CBkRootItem>(&project);
            (void)root->SetRootPath(path);
            roots.push_back(project.AddRoot(std::move(root)));
        }
        for (const char* relative : {"Music/", "Docs/Old/"}) {
            auto entry = std::make_unique<CBkFolderItem>(roots[1]);
            entry->RelativePath = relative;
            entries.push_back(entry.get());
            roots[1]->AddFolder(std::move(entry));
        }
    }
    static QStringList Texts(const QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    testsupport::TempDir dir;
    CBkProject project{dir / "Projects/Docs", nullptr};
    std::vector<CBkRootItem*> roots;
    std::vector<CBkFolderItem*> entries;
    TestEditor editor{project};
    QObject scope;  // goes first: no answer waits beyond the test
};

TEST_F(FoldersListTest, GoToSelectsTheNodeInTheEditorAndCloses) {
    CFoldersLstDlg dialog(&editor, roots[1], entries[1]);
    CPropBkFolderSelList& list = *dialog.List();
    QTreeWidgetItem* top = list.Tree()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(Texts(top), (QStringList{"Root folder 1", "Root folder 2", "Root folder 3"}));
    EXPECT_EQ(Texts(top->child(1)), (QStringList{"Docs/Old/", "Music/"}));
    // Opened on a listed folder: its node is the one selected.
    EXPECT_EQ(CPropBkFolderSelList::ObjectOf(list.Tree()->currentItem()), entries[1]);

    int result = -1;
    QTimer::singleShot(0, [&] { QTest::mouseClick(list.GoToButton(), Qt::LeftButton); });
    result = dialog.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(editor.selected.size(), 1u);
    EXPECT_EQ(editor.selected[0], std::make_pair(int(CBkFolderEditorHost::kFolderNode), static_cast<void*>(entries[1])));

    // Escape closes as "Cerrar" does, with OK.
    CFoldersLstDlg again(&editor, roots[2], nullptr);
    EXPECT_EQ(CPropBkFolderSelList::ObjectOf(again.List()->Tree()->currentItem()), roots[2]);
    QTimer::singleShot(0, [&] { QTest::keyClick(again.List()->Tree(), Qt::Key_Escape); });
    EXPECT_EQ(again.exec(), QDialog::Accepted);
    EXPECT_EQ(editor.selected.size(), 1u);
}

TEST_F(FoldersListTest, DeleteRemovesThroughTheEditorAndRenumbers) {
    CFoldersLstDlg dialog(&editor, roots[1], nullptr);
    CPropBkFolderSelList& list = *dialog.List();
    QTreeWidgetItem* top = list.Tree()->topLevelItem(0);

    // A folder entry goes without a question.
    list.Tree()->setCurrentItem(top->child(1)->child(1));
    list.OnDeleteRootFolder();
    ASSERT_EQ(editor.removed.size(), 1u);
    EXPECT_EQ(editor.removed[0], std::make_pair(int(CBkFolderEditorHost::kFolderNode), static_cast<void*>(entries[0])));
    EXPECT_EQ(Texts(top->child(1)), (QStringList{"Docs/Old/"}));

    // A root asks; "No" keeps it.
    list.Tree()->setCurrentItem(top->child(1));
    WhenModal<QMessageBox>(&scope, [](QMessageBox* box) {
        EXPECT_EQ(box->text(), QStringLiteral("Do you want delete root folder [Root folder 2]?"));
        box->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(list.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(editor.removed.size(), 1u);
    WhenModal<QMessageBox>(&scope, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QTest::keyClick(list.Tree(), Qt::Key_Delete);
    ASSERT_EQ(editor.removed.size(), 2u);
    EXPECT_EQ(editor.removed[1], std::make_pair(int(CBkFolderEditorHost::kRootNode), static_cast<void*>(roots[1])));
    EXPECT_EQ(Texts(top), (QStringList{"Root folder 1", "Root folder 2"}));
    EXPECT_EQ(CPropBkFolderSelList::ObjectOf(top->child(1)), roots[2]);

    // The project cannot go.
    list.Tree()->setCurrentItem(top);
    WhenModal<QMessageBox>(&scope, [](QMessageBox* box) {
        EXPECT_EQ(box->text(), QStringLiteral("Project can't be delete"));
        box->button(QMessageBox::Ok)->click();
    });
    list.OnDeleteRootFolder();
    EXPECT_EQ(editor.removed.size(), 2u);
}

// The nodes wear the pictures of the editor's tree, with the same marks of the include method.
TEST_F(FoldersListTest, NodesShowTheEditorTreesPictures) {
    roots[0]->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::FolderExcluded;
    entries[0]->iIncludeMethod = projects::IncludeMethod::All;
    CFoldersLstDlg dialog(&editor, nullptr, nullptr);
    QTreeWidgetItem* top = dialog.List()->Tree()->topLevelItem(0);
    ProjectTreeImages images;
    const auto same = [](const QIcon& shown, const QIcon& expected) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
            const int extent = ProjectTreeImages::kExtent;
            if (shown.pixmap(extent, extent, mode).toImage() != expected.pixmap(extent, extent, mode).toImage())
                return false;
        }
        return true;
    };
    using Images = ProjectTreeImages;
    EXPECT_TRUE(same(top->icon(0), images.Icon(Images::kFolder, Images::kFolderOpen, -1)));
    EXPECT_TRUE(same(top->child(0)->icon(0), images.Icon(Images::kRoot, Images::kRootOpen, 2)));
    EXPECT_TRUE(same(top->child(1)->icon(0), images.Icon(Images::kRoot, Images::kRootOpen, 0)));
    // "Docs/Old/" (the listed types), then "Music/" (all files).
    EXPECT_TRUE(same(top->child(1)->child(0)->icon(0), images.Icon(Images::kFolder, Images::kFolderOpen, 0)));
    EXPECT_TRUE(same(top->child(1)->child(1)->icon(0), images.Icon(Images::kFolder, Images::kFolderOpen, 1)));
}

// At first it opens at its minimum size, only as much wider as its title needs.
TEST_F(FoldersListTest, OpensAtItsMinimumSizeAndCannotShrink) {
    CFoldersLstDlg dialog(&editor, nullptr, nullptr);
    EXPECT_EQ(dialog.height(), CFoldersLstDlg::kMinHeight);
    EXPECT_GE(dialog.width(), CFoldersLstDlg::kMinWidth);
    EXPECT_LT(dialog.width(), CFoldersLstDlg::kMinWidth + 40);
    dialog.resize(100, 50);
    EXPECT_EQ(dialog.size(), QSize(CFoldersLstDlg::kMinWidth, CFoldersLstDlg::kMinHeight));
}

}  // namespace
