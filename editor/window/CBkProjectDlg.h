#pragma once
// The project editor: one backup project shown as a tree on the left (the project, "Add new root
// folder", each root folder and the folders below it, found on disk and listed in the project),
// and on the right the page that edits the selected node (EditorPages.h). It edits the project it
// is given, which the caller makes as a copy of the live project and assigns back on OK; it writes
// no project file itself. What a page holds is written into the project when the selection leaves
// its node and on OK; a page that refuses keeps the selection, and the editor open on OK. Then the
// caller's commit (when given) stores the project: one that fails is shown with its reason and the
// editor stays open with what was typed. Cancel drops nothing itself: the caller drops the copy.
//
// The tree is filled one level ahead of what is shown, so that a node has an expansion mark only
// where folders lie below it. Window thread only.

#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QFontMetrics>

#include "editor/window/CBkProjectDlgItem.h"
#include "editor/window/ProjectTreeImages.h"
#include "projects/commands/ProjectCommands.h"
#include "projects/project/CBkProjectActions.h"
#include "platform/core/Error.h"

class CBkFolderItem;
class CBkProject;
class CBkRootItem;
class CPropBkShape;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class CBkProjectDlg : public QDialog {
    Q_OBJECT
public:
    // Control and command ids.
    enum Control {
        kFoldersListButton = 1137,
        kDescriptionLabel = 1088,
        kTree = 1107,
        kSplitter = 1106,
    };
    enum Command {
        kFoldersList = 32799,
        kRefresh = 32800,
        kDelete = 32801,
        kChangeRoot = 32810,
        kAddRoot = 32811,
    };
    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 520;
    static constexpr int kDefaultSplitWidth = 400;
    // The tree's width when the editor opens without a stored placement: room for a root's name.
    static constexpr int kFirstTreeWidth = 280;
    static constexpr int kMinSplitWidth = 50;
    static constexpr const char* kLayoutSection = "BkProjectDlg";
    static constexpr const char* kSplitWidthKey = "SplitWidth";

    // Stores the edited project on OK; a failure's text is shown as it stands.
    using Commit = projects::ProjectCommit;

    // Builds the tree of `project` (not owned; it must outlive the editor) and shows the project's page.
    explicit CBkProjectDlg(CBkProject& project, QWidget* parent = nullptr, Commit commit = {});
    ~CBkProjectDlg() override;

    CBkProject& Project() const { return m_project; }
    // The window-layout store held a placement for the editor; otherwise it has its default size and
    // the opener places it.
    bool HasStoredPlacement() const { return m_placementStored; }
    // The label above the tree that shows the project's description; the project page writes it.
    QLabel* DescriptionLabel() const { return m_label; }
    // Shows the description in the header label on one line: line breaks and other control
    // characters (a pasted text, refused later by its page) show as blanks.
    void ShowDescription(const QString& description);
    QTreeWidget* Tree() const { return m_tree; }
    // The page shown now; null for a node without a page.
    CPropBkShape* CurrentPage() const { return m_page; }
    // The record of a node; null for a null node and for a node whose record was let go.
    CBkProjectDlgItem* Record(QTreeWidgetItem* node) const;
    // Marks a root or folder node with the include method of its entry (0 listed types, 1 all
    // files, 2 disabled); -1 clears the mark.
    void SetNodeOverlay(QTreeWidgetItem* node, int includeMethod);
    int GetNodeOverlay(QTreeWidgetItem* node) const;

    // Asks for a folder and adds it as a new root, listing all its files; a folder that is a root
    // of the project already is refused with a word.
    void AddRootFolder();
    // The root a node belongs to: a root node's own, a folder node's nearest root ancestor's; null
    // for the project and add-root nodes and for nodes without a record.
    CBkRootItem* GetNodeFolder(QTreeWidgetItem* node) const;
    // A folder node's path relative to its root, each folder followed by "/"; empty for a root node
    // and for nodes that are not below a root.
    std::string GetNodePath(QTreeWidgetItem* node) const;
    // Selects the node of the project (kind 0), a root (1, a CBkRootItem) or a folder entry (2, a
    // CBkFolderItem), expanding the way to it; nothing changes when there is no such node. The
    // selection goes through the page's save as a click would.
    void SelectNode(int kind, void* object);
    // Removes a root (kind 1) with its node, or a folder entry (kind 2) from its root; for the
    // selected folder node, unticks "Usar esta Carpeta" instead (the page drops the entry when it
    // is saved). False when there was nothing to remove.
    bool RemoveRootNode(int kind, void* object);
    // Lists the folders below a node: refresh lists the node's own children afresh, otherwise the
    // children of each of its children (the tree's first expansion of a node).
    void FillSubFolders(QTreeWidgetItem* node, bool refresh);

    // The commands of the context menu and keys, on the selected node.
    void ChangeRootFolder();
    void RefreshNode();
    void DeleteNode();
    void ShowFoldersList();
    // The context menu for the selected node (null for a node without a record); the caller owns it.
    QMenu* BuildContextMenu();

    // The node texts.
    static QString RootNodeText(int number, const std::string& rootPath, const QFontMetrics& metrics);
    // The root node's label, and its whole path as its tool tip when the label cuts it.
    void ShowRootNodeText(QTreeWidgetItem* node, int number, const std::string& rootPath);

    // OK: the page shown is saved first, and a page that refuses keeps the editor open.
    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    QTreeWidgetItem* AppendRootNode(CBkRootItem* root, int number);
    QTreeWidgetItem* InsertSortedChild(QTreeWidgetItem* parent, const QString& text, bool onDisk, CBkFolderItem* entry);
    void RenumberRoots();
    // Gives the root the folder; false, having said why, for a folder that is another root's
    // already or that the project file cannot hold.
    bool TakeRootPath(CBkRootItem& root, const std::string& folder);
    QTreeWidgetItem* ProjectNode() const;
    QTreeWidgetItem* FindRootNode(const CBkRootItem* root) const;
    QTreeWidgetItem* ChildByText(QTreeWidgetItem* node, const QString& text) const;
    void ReleaseRecords(QTreeWidgetItem* node);
    void OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnExpanded(QTreeWidgetItem* node);
    void ShowPage(int viewKind, int pageKind);
    bool OnTreeKey(int key, Qt::KeyboardModifiers modifiers);
    void SaveLayout();
    void RestoreLayout();
    // Without a stored placement: as large as the page shown needs beside a tree of its first
    // width, never below the minimum size nor beyond the screen.
    void FitFirstSize();

    CBkProject& m_project;
    // The project's actions as the editor opened it: a mail changed here is checked at OK.
    const CBkProjectActions m_openedActions;
    QPushButton* m_foldersButton = nullptr;
    QLabel* m_label = nullptr;
    QTreeWidget* m_tree = nullptr;
    QSplitter* m_splitter = nullptr;
    QScrollArea* m_pane = nullptr;
    ProjectTreeImages m_images;
    CPropBkShape* m_page = nullptr;  // a child of m_pane
    int m_viewKind = -1;
    int m_pageKind = -1;
    int m_splitWidth = kDefaultSplitWidth;
    std::string m_lastRootFolder;
    bool m_reverting = false;   // putting back the selection a page refused to leave
    bool m_removing = false;    // the selected node goes: its page has let go of it, nothing to save
    bool m_layoutSaved = false;
    bool m_placementStored = false;
    Commit m_commit;
};
