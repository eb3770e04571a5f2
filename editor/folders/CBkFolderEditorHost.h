#pragma once
// What the folder pages and the folders list need from the project editor that hosts them: its
// project, the selected node of its tree (the root it belongs to, its path, its mark, the entry it
// stands for), jumping to a node and removing a root or a folder entry, and the task monitor's
// file-type choosers. The editor implements it; tests give a small host of their own.

#include <string>

class CBkFolderItem;
class CBkProject;
class CBkRootItem;
class CFileTypeSelectDialog;

class CBkFolderEditorHost {
public:
    // Node kinds, as SelectNode and RemoveRootNode take them.
    enum NodeKind { kProjectNode = 0, kRootNode = 1, kFolderNode = 2 };

    virtual ~CBkFolderEditorHost() = default;

    virtual CBkProject& Project() = 0;
    // The page was bound to the selected node: "selected" below means that node from now on, also
    // while the page is saved after the selection moved on.
    virtual void NodeBound() {}
    // The root the selected node belongs to; null without a selected folder node.
    virtual CBkRootItem* SelectedRoot() = 0;
    // The selected node's path relative to its root, each folder followed by "/"; empty for a root.
    virtual std::string SelectedPath() = 0;
    // Marks the selected node with an include method (0 listed types, 1 all, 2 disabled); -1 clears.
    virtual void SetSelectedOverlay(int includeMethod) = 0;
    // The selected sub-folder node now stands for `entry` (null: for no entry of its own).
    virtual void SetSelectedEntry(CBkFolderItem* entry) = 0;
    // Selects the node of the project (kProjectNode), a root or a folder entry.
    virtual void SelectNode(int kind, void* object) = 0;
    // Removes a root (kRootNode) or a folder entry (kFolderNode) from the project and the tree; false
    // when it did not.
    virtual bool RemoveRootNode(int kind, void* object) = 0;
    // The file-type chooser for include (true) or exclude lists; null when there is none.
    virtual CFileTypeSelectDialog* Chooser(bool include) = 0;
};
