#pragma once
// The page that edits one folder of a project in the editor: a root folder (its default entry) or a
// folder below a root ("Usar esta Carpeta": an entry of its own, or the rules of its nearest listed
// parent). Tabs hold the include masks, the exclude masks and the folder's file options; below
// them every file of the folder is listed with a check where the next backup takes it. The check is
// the backup run's own decision (FileRules.h, OwnFoldersLeftOut.h) for the rules as they stand in the page,
// so the list and the run cannot disagree. The folder is listed off the window thread (FolderScan).
//
// The editor keeps one page while the selection moves between folders: SetRootMode, then
// SetItemData (or Bind), SaveData(false); SaveData(true) before the selection leaves. Mask and
// method changes go straight into the bound entry; the listed entry of a sub-folder is made or
// dropped only by SaveData(true). Window thread only.

#include <memory>
#include <string>

#include "editor/folders/FolderScan.h"
#include "editor/window/EditorPages.h"
#include "gui/widgets/CPropBkShape.h"

class CBkFolderEditorHost;
class CBkFolderItem;
class CBkRootItem;
class CPropBkExcludeMasks;
class CPropBkFolderOptions;
class CPropBkIncludeMasks;
class CTabPageCtrl;
class FolderFileModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;

class CPropBkFolder : public CPropBkShape, public CBkFolderPageCommands {
    Q_OBJECT
public:
    enum Control { kUseFolder = 1133, kPathLabel = 1139, kPath = 1138, kTabs = 1105, kFileList = 1104 };
    enum Command {
        kAddToInclude = 32802,
        kAddToExclude = 32803,
        kSortByName = 32804,
        kSortByDate = 32805,
        kSortBySize = 32806,
        kSortByType = 32807,
        kFileProperties = 32808,
        kUnsorted = 32809,
        kOpenFile = 32814,
    };
    // FillFileList flags.
    static constexpr unsigned kRescan = 0x01;
    static constexpr unsigned kRematchAll = 0x02;
    static constexpr unsigned kRematchUnincluded = 0x04;
    static constexpr unsigned kRematchUnexcluded = 0x08;
    static constexpr unsigned kSortOnly = 0x10;
    static constexpr const char* kColumnsSection = "PropBkFolder_LstFiles";

    CPropBkFolder(CBkFolderEditorHost* host, QWidget* parent = nullptr);
    // The page keeps the host (an editor's own adapter) as long as it lives.
    CPropBkFolder(std::unique_ptr<CBkFolderEditorHost> host, QWidget* parent);
    ~CPropBkFolder() override;

    // True for a root node (no "Usar esta Carpeta", the tabs always shown).
    void SetRootMode(bool root);
    bool RootMode() const { return m_rootMode; }
    // Binds the editor's node: a root node's record gives root mode, a folder node's sub-folder mode.
    void SetItemData(CBkProjectDlgItem* record) override;
    // Binds a node: a root node's root, or a sub-folder node's listed entry (null for a folder the
    // project does not list); `bound` false unbinds.
    void Bind(bool bound, CBkRootItem* root, CBkFolderItem* folder);
    bool SaveData(bool save) override;
    void ZkCloseWindow() override;

    // Lists, matches, marks and sorts the file list as the flags say.
    void FillFileList(unsigned flags);
    // The include method or "Usar esta Carpeta" changed: the selected node's mark follows.
    void ShowNodeMark();
    // "Usar esta Carpeta" clicked (or toggled by the editor).
    void OnUseFolder();
    bool IsFolderUsed() const override;
    void SetFolderUsed(bool used);
    // The rules for the entry as the page now holds it (used or not, its name, its box, its
    // method): true when its name fits the project's file and no folder would be read by two roots;
    // otherwise it tells why and is false, and the caller puts back the change it made.
    bool CheckEntryAsShown();
    void ToggleFolderUsed() override;
    void CycleIncludeMethod() override;

    // The entry the pages edit: the node's own, or the scratch entry of an unlisted sub-folder.
    CBkFolderItem* BoundEntry() const { return m_folder; }
    CBkRootItem* BoundRoot() const { return m_root; }
    CBkFolderEditorHost* Host() const { return m_host; }
    CPropBkIncludeMasks* IncludePage() const { return m_includePage; }
    CPropBkExcludeMasks* ExcludePage() const { return m_excludePage; }
    CPropBkFolderOptions* OptionsPage() const { return m_optionsPage; }
    CTabPageCtrl* Tabs() const { return m_tabs; }
    QTreeView* FileList() const { return m_fileList; }
    FolderFileModel* Files() const { return m_files; }
    // True while the folder is being listed.
    bool Scanning() const { return m_scan.Running(); }
    int SortKey() const { return m_sortKey; }
    bool SortAscending() const { return m_ascending; }

    // The file-list commands.
    void OnSort(int command);
    void OnColumnClick(int column);
    void OnAddToList(bool include);
    void OnFileProperties();
    void OnFileOpen();
    // The context menu for the file list, as it is shown (the caller owns it).
    QMenu* MakeFileMenu();
    // The full path of the selected file; empty without one.
    std::string SelectedFilePath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearPage();
    void ShowTabs();
    void ResetScratch(CBkRootItem* root, const std::string& relative);
    void SetSortKey(int key, bool firstAscending);
    bool SaveSubFolder();

    std::unique_ptr<CBkFolderEditorHost> m_ownedHost;
    CBkFolderEditorHost* m_host;
    QLabel* m_pathLabel;
    QLineEdit* m_path;
    QCheckBox* m_useFolder;
    CTabPageCtrl* m_tabs;
    QTreeView* m_fileList;
    FolderFileModel* m_files;
    CPropBkIncludeMasks* m_includePage;
    CPropBkExcludeMasks* m_excludePage;
    CPropBkFolderOptions* m_optionsPage;

    bool m_rootMode = false;
    bool m_bound = false;
    CBkRootItem* m_root = nullptr;
    CBkFolderItem* m_folder = nullptr;
    std::unique_ptr<CBkFolderItem> m_scratch;
    unsigned m_marksVersion = 0;  // counts the calls of FillFileList
    bool m_ownFolder = false;     // the folder listed is one of the program's own: the run leaves it out
    int m_sortKey = 1;
    bool m_ascending = true;
    FolderScan m_scan{this};
};
