/*
 * Shows one folder of a project: its include, exclude and option pages, and its files marked by
 * the rules that apply to them. SetItemData binds the page to a tree node, SaveData(false) loads
 * that node into the controls, and SaveData(true) writes them back, adding or removing the
 * folder's entry in its root. A folder without an entry is edited through a scratch entry until it
 * is saved as used. File rows come from a background scan; later changes of rules or order work on
 * the rows at hand, and a version counter catches changes made while a scan runs.
 */
#include "editor/folders/CPropBkFolder.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/SpanishErrors.h"
#include "editor/folders/CAddToListDialog.h"
#include "editor/folders/CBkFolderEditorHost.h"
#include "editor/folders/CPropBkFolderOptions.h"
#include "editor/folders/CPropBkMasks.h"
#include "editor/folders/FolderFileModel.h"
#include "editor/window/CBkProjectDlgItem.h"
#include "gui/widgets/CTabPageCtrl.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/FilePropertiesDialog.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/ShellWrappers.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/catalogue/FileRules.h"
#include "projects/catalogue/OwnFoldersLeftOut.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/RootNesting.h"
#include "projects/stored/TypedValues.h"

namespace {

// The options word of a folder the project does not list yet: use the defaults, by date, newer only,
// open files.
constexpr uint32_t kNewFolderOptions = 0x27;

}  // namespace

// The scratch entry exists from the start, still without a root, so m_folder can be compared with
// it before a first folder is loaded.
CPropBkFolder::CPropBkFolder(CBkFolderEditorHost* host, QWidget* parent)
    : CPropBkShape(parent), m_host(host), m_scratch(std::make_unique<CBkFolderItem>(nullptr)) {
    m_useFolder = new QCheckBox(QStringLiteral("Usar esta Carpeta"), this);
    gui::SetControlId(m_useFolder, kUseFolder);
    m_pathLabel = new QLabel(QStringLiteral("Dest"), this);
    gui::SetControlId(m_pathLabel, kPathLabel);
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    gui::SetControlId(m_path, kPath);

    m_tabs = new CTabPageCtrl(this);
    gui::SetControlId(m_tabs, kTabs);
    m_includePage = new CPropBkIncludeMasks;
    m_excludePage = new CPropBkExcludeMasks;
    m_optionsPage = new CPropBkFolderOptions;
    m_tabs->AddPage(m_includePage, QStringLiteral("Include files"));
    m_tabs->AddPage(m_excludePage, QStringLiteral("Exclude files"));
    m_tabs->AddPage(m_optionsPage, QStringLiteral("Default options"));
    m_includePage->SetOwner(this);
    m_excludePage->SetOwner(this);
    m_optionsPage->SetOwner(this);
    // The casts give the braced list one element type, as the three pages are of different
    // classes.
    for (CPropBkShape* page : {static_cast<CPropBkShape*>(m_includePage), static_cast<CPropBkShape*>(m_excludePage),
                               static_cast<CPropBkShape*>(m_optionsPage)})
        page->setEnabled(true);

    m_files = new FolderFileModel(this);
    m_fileList = new QTreeView(this);
    gui::SetControlId(m_fileList, kFileList);
    m_fileList->setModel(m_files);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setUniformRowHeights(true);
    m_fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileList->setAllColumnsShowFocus(true);
    m_fileList->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_fileList->header()->setSectionsClickable(true);
    m_fileList->header()->setStretchLastSection(false);
    // Default widths, set before the stored ones are loaded so that the stored ones win.
    for (const auto& [column, width] : {std::pair{0, 155}, {1, 58}, {2, 140}, {3, 150}})
        m_fileList->setColumnWidth(column, width);
    gui::LoadListColumns(m_fileList, gui::GetAppSettings(), kColumnsSection);
    // the names take the room the list has beyond the columns' widths
    gui::GiveRoomToColumn(m_fileList, 0);
    gui::ShowCutCellsInToolTips(m_fileList);
    // Key presses reach the list and context-menu events its viewport, so both are watched;
    // eventFilter tells them apart by the watched object.
    m_fileList->installEventFilter(this);
    m_fileList->viewport()->installEventFilter(this);
    connect(m_fileList->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    connect(m_fileList, &QTreeView::doubleClicked, this, [this] { OnFileOpen(); });
    // "clicked" comes only from the user, not from setChecked. Loading a folder can therefore set
    // the box without running OnUseFolder, and SetFolderUsed has to call it itself.
    connect(m_useFolder, &QCheckBox::clicked, this, [this] { OnUseFolder(); });

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_useFolder);
    pathRow->addWidget(m_pathLabel);
    pathRow->addWidget(m_path, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(pathRow);
    layout->addWidget(m_tabs);
    layout->addWidget(m_fileList, 1);

    m_useFolder->setChecked(false);
    ShowTabs();
}

CPropBkFolder::CPropBkFolder(std::unique_ptr<CBkFolderEditorHost> host, QWidget* parent)
    : CPropBkFolder(host.get(), parent) {
    // Ownership is taken only after the other constructor has run with the plain pointer; the
    // object stays at the same address, so m_host remains valid.
    m_ownedHost = std::move(host);
}

CPropBkFolder::~CPropBkFolder() {
    // The scan goes first, because its closing callback uses this page and its file model.
    m_scan.Stop();
    gui::SaveListColumns(m_fileList, gui::GetAppSettings(), kColumnsSection);
}

void CPropBkFolder::ZkCloseWindow() { m_scan.Stop(); }

// A root counts as used whatever the hidden check box says.
bool CPropBkFolder::IsFolderUsed() const { return m_rootMode || m_useFolder->isChecked(); }

// Does what a click on the box does, and does nothing for a root or when the state is already
// right. OnUseFolder may take the tick back, so a caller that needs the outcome must ask
// IsFolderUsed afterwards.
void CPropBkFolder::SetFolderUsed(bool used) {
    if (m_rootMode || m_useFolder->isChecked() == used)
        return;
    m_useFolder->setChecked(used);
    OnUseFolder();
}

void CPropBkFolder::SetRootMode(bool root) {
    m_rootMode = root;
    m_useFolder->setVisible(!root);
    ShowTabs();
}

void CPropBkFolder::ShowTabs() { m_tabs->setVisible(IsFolderUsed()); }

// Only remembers the node; SaveData(false) fills the controls. An entry given without its root
// finds it through its owner, and unbinding drops both pointers.
void CPropBkFolder::Bind(bool bound, CBkRootItem* root, CBkFolderItem* folder) {
    m_bound = bound;
    m_root = bound ? root : nullptr;
    m_folder = bound ? folder : nullptr;
    if (m_folder && !m_root)
        m_root = m_folder->GetOwner();
}

void CPropBkFolder::SetItemData(CBkProjectDlgItem* record) {
    if (!record) {
        Bind(false, nullptr, nullptr);
        return;
    }
    if (m_host)
        m_host->NodeBound();
    // A root is edited through its default folder, so the pages have a folder entry to work on in
    // both views. A sub-folder without an entry is bound with null, which SaveData(false) replaces
    // by the scratch entry.
    const bool root = record->m_nViewKind == CBkProjectDlgItem::kRootView;
    SetRootMode(root);
    if (root)
        Bind(true, record->Root(), record->Root() ? &record->Root()->GetDefaultFolder() : nullptr);
    else
        Bind(true, nullptr, record->Folder());
}

void CPropBkFolder::ToggleFolderUsed() { SetFolderUsed(!m_useFolder->isChecked()); }

// Steps through the methods 0, 1 and 2 and starts again: from 2, (2 + 1) % 3 gives 0.
void CPropBkFolder::CycleIncludeMethod() {
    m_includePage->SetIncludeMethod((m_includePage->GetIncludeMethod() + 1) % 3);
}

// Replaces the scratch object and destroys the old one. A caller whose m_folder may point to the
// old one must set it to m_scratch.get() right after this.
void CPropBkFolder::ResetScratch(CBkRootItem* root, const std::string& relative) {
    m_scratch = std::make_unique<CBkFolderItem>(root);
    m_scratch->RelativePath = relative;
    m_scratch->Level = projects::GetPathDepth(relative);
    m_scratch->bRecursive = true;
    m_scratch->iIncludeMethod = projects::IncludeMethod::Matching;
    m_scratch->uDetectChanges = kNewFolderOptions;
}

void CPropBkFolder::ClearPage() {
    // Stopped before the list is cleared, so that rows still on their way do not fill it again.
    m_scan.Stop();
    m_files->Clear();
    m_includePage->ClearPage();
    m_excludePage->MaskList()->clear();
    m_useFolder->setChecked(false);
    m_useFolder->hide();
    m_path->clear();
    ShowTabs();
}

bool CPropBkFolder::SaveData(bool save) {
    // Without a bound root and folder there is nothing to write, and saving succeeds.
    if (save)
        return !m_bound || !m_root || !m_folder || SaveSubFolder();
    if (!m_bound) {
        ClearPage();
        return true;
    }
    // Without an entry of its own the folder gets a fresh scratch entry, built from the node
    // selected in the host. A scratch left from an earlier load is rebuilt too, so no rules
    // entered for another folder stay in it.
    if (!m_folder || m_folder == m_scratch.get()) {
        // A root view has no use for the scratch entry, and without a host there is no selection
        // to ask for; both give null here and clear the page.
        CBkRootItem* root = m_rootMode || !m_host ? nullptr : m_host->SelectedRoot();
        if (!root) {
            ClearPage();
            m_folder = nullptr;
            return true;
        }
        ResetScratch(root, m_host->SelectedPath());
        m_root = root;
        m_folder = m_scratch.get();
        m_useFolder->setChecked(false);
    } else {
        m_useFolder->setChecked(true);
    }
    // ClearPage hides the box, so it has to be shown again for a sub-folder.
    m_useFolder->setVisible(!m_rootMode);
    // A root path "/data/" with the relative path "docs/" shows "/data/docs/"; a root shows its
    // own path alone.
    m_path->setText(QString::fromStdString(m_root->GetRootPath() + (m_rootMode ? std::string() : m_folder->RelativePath)));
    m_includePage->SaveData(false);
    m_excludePage->SaveData(false);
    m_optionsPage->SaveData(false);
    ShowTabs();
    FillFileList(kRescan | kRematchAll);
    return true;
}

bool CPropBkFolder::SaveSubFolder() {
    // The pages are saved before the entry is added or removed, because a new entry is a copy of
    // the scratch and has to contain what they show.
    m_includePage->SaveData(true);
    m_excludePage->SaveData(true);
    m_optionsPage->SaveData(true);
    if (m_rootMode)
        return true;
    // Two of the four cases change the project: a used folder that is not listed gets an entry,
    // and a listed one no longer used loses it. In the other two the list of entries stays as it
    // is.
    const bool listed = m_folder != m_scratch.get();
    const bool used = m_useFolder->isChecked();
    if (!listed && used) {
        auto entry = std::make_unique<CBkFolderItem>(m_root);
        *entry = *m_scratch;
        // The address is taken before the entry is moved into the root; afterwards the local
        // pointer is empty.
        CBkFolderItem* added = entry.get();
        m_root->AddFolder(std::move(entry));
        m_folder = added;
        if (m_host) {
            m_host->SetSelectedEntry(added);
            m_host->SetSelectedOverlay(static_cast<int>(added->iIncludeMethod));
        }
    } else if (listed && !used) {
        // The node lets go of the entry before the entry is removed, so the tree does not keep a
        // pointer to a destroyed object.
        if (m_host)
            m_host->SetSelectedEntry(nullptr);
        // The removed entry lives until the end of this block, since its path is still needed for
        // the scratch that takes its place. m_folder must move to the scratch before then.
        if (const std::unique_ptr<CBkFolderItem> removed = m_root->RemoveFolder(m_folder)) {
            // The node now follows its parents' rules: the scratch entry stands for it.
            ResetScratch(m_root, removed->RelativePath);
            m_folder = m_scratch.get();
            if (m_host)
                m_host->SetSelectedOverlay(-1);
        }
    }
    return true;
}

// Checks the project as it would be if the page were saved now. It takes a copy of the folders the
// root reads, replaces this folder's part by what the controls show and tests the result against
// the project's root folders. The project itself is not changed; a failure shows a box and gives
// false.
bool CPropBkFolder::CheckEntryAsShown() {
    if (!m_bound || !m_root || !m_folder)
        return true;
    platform::Status checked;
    projects::ProjectRoot read = m_root->GetReadFolders();
    const bool subFolders = m_includePage->SubFolders()->isChecked();
    // A folder excluded by its method is not added to the folders read, though its path is still
    // checked.
    const bool excluded = m_includePage->GetIncludeMethod() == static_cast<int>(projects::IncludeMethod::FolderExcluded);
    if (m_rootMode) {
        read.subFolders = subFolders;
    } else {
        const std::string& relative = m_folder->RelativePath;
        // A leading "/" is dropped, so with the root path "/data/" both "docs/" and "/docs/"
        // become "/data/docs/" and are compared in one spelling.
        const std::string path = m_root->GetRootPath() + (relative.starts_with('/') ? relative.substr(1) : relative);
        // The stored entry may differ from the controls, so it is taken out first. An unticked
        // folder then counts as having no entry, and a ticked one is put back as shown.
        std::erase_if(read.entries, [&path](const projects::ReadFolder& entry) { return entry.path == path; });
        if (m_useFolder->isChecked()) {
            checked = projects::CheckFolderEntryPath(relative);
            if (!excluded)
                read.entries.push_back({path, subFolders});
        }
    }
    // Skipped after a bad path, so that the path's error is the one reported, and for a root that
    // belongs to no project.
    if (checked && m_root->GetOwner())
        checked = projects::CheckRootFolder(read, m_root->GetOwner()->GetRootFolders(m_root));
    if (checked)
        return true;
    gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), QString::fromStdString(common::SpanishErrorText(checked.GetError())),
                       QMessageBox::Ok, this);
    return false;
}

void CPropBkFolder::OnUseFolder() {
    // A folder that cannot have an entry, or whose entry would be read by another root too, stays
    // as it was.
    if (m_useFolder->isChecked() && !CheckEntryAsShown()) {
        // This does not emit "clicked", so the method is not entered again. The tabs and the
        // node's mark have not been touched yet and need no undoing.
        m_useFolder->setChecked(false);
        return;
    }
    ShowTabs();
    if (m_useFolder->isChecked())
        m_tabs->SelectPage(0);
    ShowNodeMark();
    // The entry itself is added or removed only on saving. Until then the files are marked from
    // the state of the box, without reading the folder again.
    FillFileList(kRematchAll);
}

void CPropBkFolder::ShowNodeMark() {
    if (!m_host || !m_bound)
        return;
    // A folder that is not used has no mark of its own, so -1 clears it.
    m_host->SetSelectedOverlay(IsFolderUsed() ? m_includePage->GetIncludeMethod() : -1);
}

// The flags choose the work. With kRescan the folder is read anew, and matching, marking and
// sorting happen in the scan. Without it the rows at hand are matched again if a re-match flag is
// set, marked in any case, and sorted only with kSortOnly.
void CPropBkFolder::FillFileList(unsigned flags) {
    if (!m_root || !m_folder) {
        m_files->Clear();
        return;
    }
    const std::string relative = m_rootMode ? std::string() : m_folder->RelativePath;
    // The rules the run applies to this folder as the page stands: the folder's own entry while it
    // has one (ticked, or a root), else those of its listed parents.
    auto effective = std::make_shared<CBkFolderItem>(nullptr);
    // When this gives false, the rows are marked with null instead of a set of rules.
    const bool reached =
        projects::ResolveFolderRules(*m_root, relative, IsFolderUsed() ? m_folder : nullptr, *effective);
    // Counted up on each call that gets here, even for a mere change of order, so that a running
    // scan can tell that its settings are out of date.
    ++m_marksVersion;
    if ((flags & kRescan) != 0) {
        m_files->Clear();
        // A large folder is matched, checked and sorted on the scan's thread too; a change of the
        // rules or the order meanwhile is made again once the rows are here. Whether the folder is
        // one of the program's own is found there too (real paths, maybe on a slow disk).
        const std::string rootPath = m_root->GetRootPath();
        const std::string folder = rootPath + relative;
        const unsigned version = m_marksVersion;
        // Shared by the two functions below: the first writes it during the scan, the second
        // copies it to m_ownFolder, where later calls without a rescan find it.
        auto own = std::make_shared<bool>(false);
        std::vector<std::string> ownFolders;
        // Collected here so that the scan's thread gets a plain list of folders and does not touch
        // the project.
        if (CBkProject* project = m_root->GetOwner())
            ownFolders = projects::OwnFoldersLeftOut::Of(*project, projects::OwnFoldersLeftOut::TargetFolder(*project));
        // The first function works on the scan's thread and captures copies and the shared rules,
        // but not this page. The second one takes the finished rows and may use the page's
        // members.
        m_scan.Start(
            rootPath, folder,
            [effective, reached, key = m_sortKey, ascending = m_ascending, own, ownFolders, rootPath,
             relative](std::vector<FolderFileRow>& rows) {
                *own = projects::OwnFoldersLeftOut(ownFolders).LeavesOut(rootPath, relative);
                FolderFileModel::MatchRows(rows, *effective);
                FolderFileModel::MarkRows(rows, reached && !*own ? effective.get() : nullptr);
                FolderFileModel::SortRows(rows, key, ascending);
            },
            [this, folder, version, own](std::vector<FolderFileRow> rows) {
                m_ownFolder = *own;
                m_files->SetFiles(std::move(rows), folder);
                // If the scan started at version 5 and a click on a column made it 6, the rows
                // arrive in the old order. The numbers differ, so they are matched, marked and
                // sorted once more with the current settings.
                if (version != m_marksVersion)
                    FillFileList(kRematchAll | kSortOnly);
            });
        return;
    }
    // Every re-match is whole: the run takes the best matching include type, so a new type can take
    // over a file another type already took (and decide whether it may be hidden).
    if ((flags & (kRematchAll | kRematchUnincluded | kRematchUnexcluded)) != 0)
        m_files->Rematch(*effective);
    // m_ownFolder is what the last finished scan found; such a folder is marked with null whatever
    // the page's rules say.
    m_files->Mark(reached && !m_ownFolder ? effective.get() : nullptr);
    // Checks alone leave the order as it is.
    if ((flags & kSortOnly) != 0)
        m_files->Sort(m_sortKey, m_ascending);
}

// Choosing the current key again reverses the direction, while a new key starts with its own. By
// date the first click puts the newest file on top, the second the oldest.
void CPropBkFolder::SetSortKey(int key, bool firstAscending) {
    if (key == m_sortKey) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        m_ascending = firstAscending;
    }
    FillFileList(kSortOnly);
}

void CPropBkFolder::OnSort(int command) {
    switch (command) {
    case kSortByName:
        SetSortKey(FolderFileModel::kByName, true);
        break;
    case kSortByType:
        SetSortKey(FolderFileModel::kByType, true);
        break;
    case kSortBySize:
        SetSortKey(FolderFileModel::kBySize, true);
        break;
    case kSortByDate:
        SetSortKey(FolderFileModel::kByDate, false);  // newest first
        break;
    case kUnsorted:
        // Set directly, because SetSortKey would reverse the direction when this is chosen twice;
        // m_ascending stays as it was.
        m_sortKey = FolderFileModel::kUnsorted;
        FillFileList(kSortOnly);
        break;
    default:
        break;
    }
}

void CPropBkFolder::OnColumnClick(int column) {
    // Indexed by the list's column, whose order is name, size, date, type and not the order of the
    // sort menu. Column 1 therefore sorts by size.
    static const int kCommands[FolderFileModel::kColumnCount] = {kSortByName, kSortBySize, kSortByDate, kSortByType};
    if (column >= 0 && column < FolderFileModel::kColumnCount)
        OnSort(kCommands[column]);
}

std::string CPropBkFolder::SelectedFilePath() const {
    const QModelIndex current = m_fileList->currentIndex();
    // A current row that is not selected counts as no file. The empty path is what the file
    // commands test for before they do anything.
    if (!m_root || !current.isValid() || !m_fileList->selectionModel()->isRowSelected(current.row(), {}))
        return {};
    const CBkFileEntry& entry = m_files->Entry(current.row());
    return m_root->GetRootPath() + entry.Folder + entry.FileName;
}

void CPropBkFolder::OnAddToList(bool include) {
    const QModelIndex current = m_fileList->currentIndex();
    if (SelectedFilePath().empty() || !IsFolderUsed())
        return;
    // Copied, because a scan that ends while the dialog is open can replace the rows.
    const std::string name = m_files->Entry(current.row()).FileName;
    CAddToListDialog dialog(include, name, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string mask = dialog.Mask();
    CPropBkMaskPage* page = include ? static_cast<CPropBkMaskPage*>(m_includePage) : m_excludePage;
    m_tabs->SelectPage(include ? 0 : 1);
    // The second argument tells the page whether the mask is an exact file name or a file type.
    page->AddMask(mask, dialog.Choice() == CAddToListDialog::kChooseName);
}

void CPropBkFolder::OnFileProperties() {
    const std::string path = SelectedFilePath();
    if (path.empty())
        return;
    // Shown without blocking, so it cannot be a local object; this page is its parent and destroys
    // it at the latest with itself.
    auto* properties = new gui::FilePropertiesDialog(QFileInfo(QString::fromStdString(path)), this);
    properties->show();
}

void CPropBkFolder::OnFileOpen() {
    const std::string path = SelectedFilePath();
    if (!path.empty())
        gui::OpenWithDesktop(path);
}

// Builds a new menu on each call, so that its enabled entries and the checked order fit the
// present state. The caller deletes it.
QMenu* CPropBkFolder::MakeFileMenu() {
    auto* menu = new QMenu(this);
    menu->setTitle(QStringLiteral("Carpeta ARCHIVOS"));
    const bool rows = m_files->rowCount() > 0;
    auto add = [this](QMenu* into, int command, const QString& text, auto handler) {
        QAction* action = into->addAction(text);
        gui::SetControlId(action, command);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The text after the tab only shows the key; the key press itself is handled in eventFilter.
    add(menu, kAddToInclude, QStringLiteral("Agregar a la lista de Incluidos\tIns"), [this] { OnAddToList(true); })
        ->setEnabled(rows && IsFolderUsed());
    add(menu, kAddToExclude, QStringLiteral("Agregar a la lista de Excluidos\tDel"), [this] { OnAddToList(false); })
        ->setEnabled(rows && IsFolderUsed());
    menu->addSeparator();
    QMenu* sort = menu->addMenu(QStringLiteral("Organizar Archivos"));
    auto* group = new QActionGroup(sort);
    const struct {
        int command;
        const char* text;
        int key;
    } sorts[] = {{kSortByName, "por Nombre", FolderFileModel::kByName},
                 {kSortByType, "por Tipo", FolderFileModel::kByType},
                 {kSortBySize, "por Tamaño", FolderFileModel::kBySize},
                 {kSortByDate, "por Fecha", FolderFileModel::kByDate},
                 {kUnsorted, "Sin Clasificar", FolderFileModel::kUnsorted}};
    for (const auto& item : sorts) {
        if (item.command == kUnsorted)
            sort->addSeparator();
        // The command is captured by value, since the loop's item is gone by the time the entry is
        // chosen.
        QAction* action = add(sort, item.command, QString::fromUtf8(item.text), [this, command = item.command] { OnSort(command); });
        action->setCheckable(true);
        action->setChecked(item.key == m_sortKey);
        group->addAction(action);
    }
    menu->addSeparator();
    add(menu, kFileProperties, QStringLiteral("&Propiedades\tAlt+Enter"), [this] { OnFileProperties(); })
        ->setEnabled(rows);
    return menu;
}

bool CPropBkFolder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fileList->viewport() && event->type() == QEvent::ContextMenu) {
        QMenu* menu = MakeFileMenu();
        // exec blocks until the menu closes. Deleting the menu afterwards keeps used menus from
        // piling up as children of this page.
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        delete menu;
        return true;
    }
    if (watched == m_fileList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Enter with Alt is taken here; a plain Enter goes on to the list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier)) {
            OnFileProperties();
            return true;
        }
        // Ins adds the file to the include list and Del to the exclude list; Del removes nothing
        // from the disk. In a folder that is not used both keys go on to the list.
        if ((key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) && IsFolderUsed()) {
            OnAddToList(key->key() == Qt::Key_Insert);
            return true;
        }
    }
    return CPropBkShape::eventFilter(watched, event);
}
