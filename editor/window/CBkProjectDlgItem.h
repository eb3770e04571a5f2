#pragma once
// The record the project editor keeps for each node of its tree: what the node is, which page edits
// it and the project entry it stands for. The editor owns every record; a page only borrows the
// record of the node it shows (CPropBkShape::SetItemData), and must not keep it once another record
// is bound or the editor has let it go.

class CBkRootItem;
class CBkFolderItem;

class CBkProjectDlgItem {
public:
    // What the node is.
    enum ViewKind {
        kProjectView = 0,  // the project itself, the tree's only top-level node
        kRootView = 1,     // a root folder; object: its CBkRootItem
        kFolderView = 2,   // a folder below a root; object: the CBkFolderItem listed for it, or none
        kAddRootView = 3,  // "Add new root folder"
    };
    // Which page edits it; any other value shows no page.
    enum PageKind {
        kProjectPage = 0,
        kFolderPage = 1,  // roots and the folders below them, one page in two modes
        kNewRootPage = 3,
        kNoPage = -1,
    };

    CBkProjectDlgItem(int viewKind, int pageKind, void* object)
        : m_nViewKind(viewKind), m_nPageKind(pageKind), m_pObject(object) {}
    CBkProjectDlgItem(const CBkProjectDlgItem&) = default;
    CBkProjectDlgItem& operator=(const CBkProjectDlgItem&) = default;

    // The root of a root node (null once the root was removed while its page was shown).
    CBkRootItem* Root() const { return m_nViewKind == kRootView ? static_cast<CBkRootItem*>(m_pObject) : nullptr; }
    // The entry listed for exactly this folder; null for a folder without one.
    CBkFolderItem* Folder() const {
        return m_nViewKind == kFolderView ? static_cast<CBkFolderItem*>(m_pObject) : nullptr;
    }

    int m_nViewKind;
    int m_nPageKind;
    void* m_pObject;  // not owned: the project's root or folder entry, or null
    // Set once the folders below this node's children have been listed (the tree is filled one
    // level ahead of what is shown, so that a node shows an expansion mark only when it has folders).
    bool m_bChildrenFilled = false;
};
