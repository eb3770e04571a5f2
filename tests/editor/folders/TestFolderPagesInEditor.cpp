// The folder page inside the project editor: installed, it edits root and sub-folder nodes, one
// page for both, and marks the node with the folder's include method.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "editor/folders/FolderPagesInstall.h"
#include "editor/window/CBkProjectDlg.h"
#include "projects/project/CBkFolderItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// Looks only at direct children and compares the text of column 0. A null node or a missing name
// gives null, so callers assert on the result before using it.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

TEST(FolderPagesInEditor, RootAndFolderNodesShowTheFolderPage) {
    // Qt needs the application object before the first widget is made.
    foldertest::EnsureApplication();
    testsupport::TempDir dir;
    dir.WriteFile("root/a.txt", "data");
    dir.WriteFile("root/Sub/b.txt", "data");
    CBkProject project(dir / "Projects/Docs", nullptr);
    auto owned = std::make_unique<CBkRootItem>(&project);
    (void)owned->SetRootPath(dir / "root/");
    // The project owns the root from here on; the raw pointer only observes it.
    CBkRootItem* root = project.AddRoot(std::move(owned));
    root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
    editor::InstallFolderPages({});

    CBkProjectDlg editorWindow(project);
    QTreeWidgetItem* top = editorWindow.Tree()->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    // The root folder is the second child of the top node, so index 0 would select another node.
    QTreeWidgetItem* rootNode = top->child(1);
    ASSERT_NE(rootNode, nullptr);
    editorWindow.Tree()->setCurrentItem(rootNode);
    auto* page = dynamic_cast<CPropBkFolder*>(editorWindow.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->RootMode());
    // The file list is filled by a scan on another thread, so the marks can be read only after it
    // has arrived.
    foldertest::WaitForList(*page);
    EXPECT_EQ(foldertest::Marked(*page), std::set<std::string>{dir / "root/a.txt"});

    rootNode->setExpanded(true);
    QTreeWidgetItem* subNode = ChildNamed(rootNode, QStringLiteral("Sub"));
    ASSERT_NE(subNode, nullptr);
    editorWindow.Tree()->setCurrentItem(subNode);
    // The same page object now serves the sub-folder, so the pointer stays good and only its mode
    // changes.
    EXPECT_EQ(editorWindow.CurrentPage(), page);
    EXPECT_FALSE(page->RootMode());
    foldertest::WaitForList(*page);
    // "Sub/" has no entry yet, so the root's method All marks b.txt without any mask.
    EXPECT_EQ(foldertest::Marked(*page), std::set<std::string>{dir / "root/Sub/b.txt"});

    // Ticked: the node is marked with the new entry's method; saved when the selection leaves.
    page->SetFolderUsed(true);
    // 0 is the new entry's own method, Matching; the root's All would give 1.
    EXPECT_EQ(editorWindow.GetNodeOverlay(subNode), 0);
    editorWindow.Tree()->setCurrentItem(rootNode);
    ASSERT_NE(root->FindFolder("Sub/"), nullptr);
    // The node's record must point to the very entry the root now holds.
    EXPECT_EQ(editorWindow.Record(subNode)->Folder(), root->FindFolder("Sub/"));
}

}  // namespace
