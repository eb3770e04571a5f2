/*
 * Registers the folder page and the folders list with the project editor and gives each a host
 * through which it reaches the editor's tree. The installed callbacks run later, when the editor
 * opens a page or the list, and each run makes its own host.
 */
#include "editor/folders/FolderPagesInstall.h"

#include <memory>

#include <QTreeWidget>

#include "editor/folders/CBkFolderEditorHost.h"
#include "editor/folders/CFoldersLstDlg.h"
#include "editor/folders/CPropBkFolder.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CBkProjectDlgItem.h"
#include "editor/window/EditorPages.h"

namespace {

using Choosers = std::function<CFileTypeSelectDialog*(bool include)>;

// The project editor as the folder pages see it: its selected node.
class ProjectDlgHost : public CBkFolderEditorHost {
public:
    ProjectDlgHost(CBkProjectDlg& editor, Choosers choosers) : m_editor(editor), m_choosers(std::move(choosers)) {}

    CBkProject& Project() override { return m_editor.Project(); }
    // Remembers the current node for the later calls, which otherwise would act on the node
    // selected at that moment.
    void NodeBound() override { m_node = m_editor.Tree()->currentItem(); }
    CBkRootItem* SelectedRoot() override { return m_editor.GetNodeFolder(Selected()); }
    std::string SelectedPath() override { return m_editor.GetNodePath(Selected()); }
    void SetSelectedOverlay(int includeMethod) override { m_editor.SetNodeOverlay(Selected(), includeMethod); }
    void SetSelectedEntry(CBkFolderItem* entry) override {
        // A node without a record is passed over silently.
        if (CBkProjectDlgItem* record = m_editor.Record(Selected()))
            record->m_pObject = entry;
    }
    void SelectNode(int kind, void* object) override { m_editor.SelectNode(kind, object); }
    bool RemoveRootNode(int kind, void* object) override { return m_editor.RemoveRootNode(kind, object); }
    // With no chooser function installed this is null, and CPropBkMaskPage::AddMask then gives up.
    CFileTypeSelectDialog* Chooser(bool include) override { return m_choosers ? m_choosers(include) : nullptr; }

private:
    // The page's node: the one it was bound to (the page is saved after the selection moved on).
    QTreeWidgetItem* Selected() const { return m_node ? m_node : m_editor.Tree()->currentItem(); }

    CBkProjectDlg& m_editor;
    QTreeWidgetItem* m_node = nullptr;
    Choosers m_choosers;
};

}  // namespace

namespace editor {

void InstallFolderPages(Choosers choosers) {
    // `choosers` is captured by value, because the callback outlives this call. The page owns its
    // host, which keeps a reference to `dlg`.
    RegisterPage(CBkProjectDlgItem::kFolderPage, [choosers](CBkProjectDlg& dlg, QWidget* pane) -> CPropBkShape* {
        return new CPropBkFolder(std::make_unique<ProjectDlgHost>(dlg, choosers), pane);
    });
    RegisterFoldersList([choosers](CBkProjectDlg& dlg, CBkRootItem* root, CBkFolderItem* folder) {
        // The host is declared before the dialog that uses its address, so it is destroyed after
        // it; exec() keeps both alive until the user closes the list.
        ProjectDlgHost host(dlg, choosers);
        CFoldersLstDlg list(&host, root, folder, &dlg);
        list.exec();
    });
}

}  // namespace editor
