#pragma once
// The pages the project editor shows on the right of its tree, by the page kind of the selected
// node's record (CBkProjectDlgItem::PageKind). The project page and the new-root page are the
// editor's own; a page kind whose page lives in a library above the editor's (the folder page) is
// registered here by that library's installer before an editor opens. A page kind without a page
// shows an empty pane.
//
// Hosting a page: the editor makes one with the factory when the selected node needs a page of
// another kind, binds each node's record with SetItemData (the record's view kind tells a page
// with two modes, the folder page, which one: root or sub-folder), loads it with SaveData(false),
// and saves it with SaveData(true) before the selection moves or the editor closes with OK; a page
// that refuses keeps the selection (and the editor) where it is, and must say why itself. Moving
// between two nodes of one page kind keeps the page. Window thread only.

#include <functional>

class CBkFolderItem;
class CBkProjectDlg;
class CBkRootItem;
class CPropBkShape;
class QWidget;

namespace editor {

// Makes the page for an editor; `pane` is the page's parent widget.
using PageFactory = std::function<CPropBkShape*(CBkProjectDlg& editor, QWidget* pane)>;

// Replaces the page of a kind (an empty factory removes it).
void RegisterPage(int pageKind, PageFactory factory);
// The registered page of a kind; an empty factory when there is none.
PageFactory FindPage(int pageKind);

// Opens the folders list over an editor, for the selected node's root and folder entry (either
// may be null). Without one registered, the editor's folders-list button is disabled.
using FoldersListOpener = std::function<void(CBkProjectDlg& editor, CBkRootItem* root, CBkFolderItem* folder)>;
void RegisterFoldersList(FoldersListOpener opener);
FoldersListOpener FindFoldersList();

}  // namespace editor

// What the editor's keys and commands do on the folder page, which implements it. The editor finds it
// on its current page with dynamic_cast; without it those keys and commands do nothing.
class CBkFolderPageCommands {
public:
    virtual ~CBkFolderPageCommands() = default;
    // "Usar esta Carpeta" is ticked: the folder has an entry of its own.
    virtual bool IsFolderUsed() const = 0;
    // Ticks or unticks "Usar esta Carpeta" as the user's click would (the entry is made or dropped
    // when the page is saved).
    virtual void ToggleFolderUsed() = 0;
    // The next include method on the include sub-page: listed types, all files, disabled, listed
    // types again; the page updates the node's overlay.
    virtual void CycleIncludeMethod() = 0;
};
