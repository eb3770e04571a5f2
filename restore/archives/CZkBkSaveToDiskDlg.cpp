/*
 * Shows the backup archives of the index as a tree of projects and archives, with check boxes, and
 * runs restore, properties, view, explore and remove on them. FillTree builds the tree from the
 * index's groups, and the refresh methods later bring single projects up to date without losing
 * the ticks of archives that stay. Each change of a tick runs through SetCheck, which spreads it
 * down, recomputes the parents and updates the total under the tree. A removal has two stages:
 * OnRemove gathers the archives and lets a worker read the chains of later ones, then AskAndRemove
 * asks and deletes. Between the stages m_busy blocks conflicting commands, m_pending holds the
 * work and m_removalTicket tells a current result from a stale one.
 */
#include "restore/archives/CZkBkSaveToDiskDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>
#include <utility>

#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "engine/archives/ArchiveRemoval.h"
#include "engine/archives/ArchiveSums.h"
#include "restore/archives/CArchivePropDlg.h"
#include "restore/dialogs/DialogQuestions.h"
#include "restore/diskwindow/OpenDiskRead.h"
#include "restore/zipview/CZkBkZipBrowser.h"
#include "restore/zipview/CZkBkZipViewer.h"

namespace {

constexpr const char* kPlacementSection = "BkSaveToDiskDlg";
// Holds the check state last written by SetItemCheck. OnItemChanged compares it with the state on
// screen to tell a click on the box from a change of text or font.
constexpr int kLastCheckRole = Qt::UserRole + 1;

// One tree item with what it stands for; the records are shared with the index, so an item
// keeps its archive readable after a scan dropped it.
class CZkBkArchiveTreeItem : public QTreeWidgetItem {
public:
    // Data() tests this type number before its static_cast, so each item put in the tree must be
    // built with it.
    static constexpr int kType = QTreeWidgetItem::UserType + 243;

    explicit CZkBkArchiveTreeItem(int kind) : QTreeWidgetItem(kType), m_kind(kind) {}

    // The kind says which of the other fields count: the root has neither group nor archive, a
    // project has its group, an archive has both.
    int m_kind;
    std::shared_ptr<CBkProjectArchives> m_group;
    std::shared_ptr<CBkArchiveRecord> m_archive;
    // Size on disk, measured once when the item is added, so that UpdateSelectionText can add up
    // the ticked archives without going to the disk at each click.
    uint64_t m_bytes = 0;
};

// Gives null for no item as well as for an item of another type. KindOf, ArchiveOf and GroupOf
// build on this, so they accept the null that Selected() can return.
const CZkBkArchiveTreeItem* Data(const QTreeWidgetItem* item) {
    return item && item->type() == CZkBkArchiveTreeItem::kType ? static_cast<const CZkBkArchiveTreeItem*>(item) : nullptr;
}

Qt::CheckState ToQt(int state) {
    switch (state) {
    case CZkBkSaveToDiskDlg::kTicked: return Qt::Checked;
    case CZkBkSaveToDiskDlg::kPartly: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

int FromQt(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked: return CZkBkSaveToDiskDlg::kTicked;
    case Qt::PartiallyChecked: return CZkBkSaveToDiskDlg::kPartly;
    default: return CZkBkSaveToDiskDlg::kUnticked;
    }
}

// Leaves early when nothing changes, because setFont on an item in the tree makes it emit
// itemChanged.
void SetBold(QTreeWidgetItem* item, bool bold) {
    QFont font = item->font(0);
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    item->setFont(0, font);
}

// The archive's size in whole kilobytes, 1 for a size below a kilobyte that is not 0.
uint64_t KiloBytes(uint64_t bytes) {
    // The division drops the remainder: 2047 bytes give 1, and 500 bytes give 0, which the next
    // line raises to 1. An empty archive stays at 0.
    const uint64_t kb = bytes / 1024;
    return kb == 0 && bytes > 0 ? 1 : kb;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CZkBkSaveToDiskDlg::CZkBkSaveToDiskDlg(Context context, QWidget* parent) : QDialog(parent), m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("Corvane: Administrar archivos"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);
    setMinimumSize(450, 350);

    m_tree = new QTreeWidget(this);
    gui::SetControlId(m_tree, kTree);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setMinimumSize(300, 220);
    // Long archive names scroll rather than lose their size.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    m_tree->installEventFilter(this);
    // Connected before the tree is filled, so filling has to hold m_settingChecks wherever it sets
    // a check state.
    connect(m_tree, &QTreeWidget::itemChanged, this, &CZkBkSaveToDiskDlg::OnItemChanged);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CZkBkSaveToDiskDlg::OnContextMenu);

    m_selection = new QLabel(this);
    gui::SetControlId(m_selection, kSelectionText);
    m_showNew = new QCheckBox(QStringLiteral("Mostrar Nuevos"), this);
    m_showNew->setChecked(true);
    gui::SetControlId(m_showNew, kShowNew);
    // The clicked signal comes from the user and not from setChecked, so code that sets the box
    // does not rebuild the tree.
    connect(m_showNew, &QCheckBox::clicked, this, &CZkBkSaveToDiskDlg::OnShowNew);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    gui::SetControlId(frame, 1333);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(m_selection, 1);
    frameLayout->addWidget(m_showNew);

    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(frame);

    auto* column = new QVBoxLayout;
    connect(AddButton(kRestore, QStringLiteral("Restaurar")), &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::OnRestore);
    connect(AddButton(kRestoreFromDisk, QStringLiteral("Restaurar desde Disco")), &QPushButton::clicked, this,
            &CZkBkSaveToDiskDlg::OnRestoreFromDisk);
    connect(AddButton(kProperties, QStringLiteral("Propiedades")), &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::OnProperties);
    connect(AddButton(kView, QStringLiteral("Ver")), &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::OnView);
    connect(AddButton(kExplore, QStringLiteral("Explorar")), &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::OnExplore);
    connect(AddButton(kRemove, QStringLiteral("Remover")), &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::OnRemove);
    // Kept hidden and without effect: the program does not write archives to disks from here.
    for (auto [control, caption] : {std::pair{kSaveToDisk, "Guardar en Disco"}, std::pair{kZipRecovery, "Zip Recovery"}}) {
        QPushButton* button = AddButton(control, QString::fromUtf8(caption));
        button->hide();
        button->setEnabled(false);
    }
    // Takes the buttons in the order they were created, the hidden ones too. The close button is
    // created after this loop, which is why it lands below the stretch and not among the commands.
    for (QPushButton* button : findChildren<QPushButton*>())
        column->addWidget(button);
    column->addStretch(1);
    QPushButton* close = AddButton(kClose, QStringLiteral("&Cerrar"));
    connect(close, &QPushButton::clicked, this, &CZkBkSaveToDiskDlg::reject);
    column->addWidget(close);
    // F1 anywhere in the window, as the button
    column->addWidget(gui::AddWindowHelp(this, gui::kHelpArchiveManager));

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(column);

    // Without a stored placement the window gets a default size and is placed by its owner.
    if (!gui::RestoreWindowPlacement(this, gui::GetAppSettings(), kPlacementSection)) {
        resize(660, 440);
        gui::PlaceDialog(this, parent);
    }
    if (!ShowNew() && m_context.services.ArchiveIndex())
        m_context.services.ArchiveIndex()->Refresh(0, true);
    // Comes last because it reads the \"Mostrar Nuevos\" box and writes the selection label, so
    // both must exist by now.
    FillTree();
}

// The window can be deleted by its owner without passing through done(), so a running worker is
// stopped here as well. After done() this does nothing, since m_busy is already false.
CZkBkSaveToDiskDlg::~CZkBkSaveToDiskDlg() { StopReadingChains(); }

QPushButton* CZkBkSaveToDiskDlg::AddButton(int control, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    // QDialog lets an autoDefault button answer Enter pressed in another control. The tree passes
    // a plain Enter on, which could then start a command the user did not choose.
    button->setAutoDefault(false);
    // Room for the caption in every style, the disabled one too.
    button->setMinimumWidth(button->sizeHint().width() + 12);
    gui::SetControlId(button, control);
    return button;
}

// Finds a button by its control id, null when none has it. SetBusy uses the result without a test,
// so the ids it lists must each have a button made in the constructor.
QPushButton* CZkBkSaveToDiskDlg::Button(int control) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (gui::GetControlId(button) == control)
            return button;
    }
    return nullptr;
}

// QDialog brings accept, reject and the close box here, so this is the common place to stop the
// worker and store the placement. A minimized window is not stored, as its placement would be of
// no use at the next opening.
void CZkBkSaveToDiskDlg::done(int result) {
    StopReadingChains();
    if (!isMinimized())
        gui::SaveWindowPlacement(this, gui::GetAppSettings(), kPlacementSection);
    QDialog::done(result);
}

int CZkBkSaveToDiskDlg::KindOf(const QTreeWidgetItem* item) {
    const CZkBkArchiveTreeItem* data = Data(item);
    return data ? data->m_kind : -1;
}

std::shared_ptr<CBkArchiveRecord> CZkBkSaveToDiskDlg::ArchiveOf(const QTreeWidgetItem* item) {
    const CZkBkArchiveTreeItem* data = Data(item);
    return data ? data->m_archive : nullptr;
}

std::shared_ptr<CBkProjectArchives> CZkBkSaveToDiskDlg::GroupOf(const QTreeWidgetItem* item) {
    const CZkBkArchiveTreeItem* data = Data(item);
    return data ? data->m_group : nullptr;
}

int CZkBkSaveToDiskDlg::CheckOf(const QTreeWidgetItem* item) { return FromQt(item->checkState(0)); }

// True narrows the tree to archives not yet marked as saved and to projects that have some; false
// lists everything in the index.
bool CZkBkSaveToDiskDlg::ShowNew() const { return m_showNew->isChecked(); }

QTreeWidgetItem* CZkBkSaveToDiskDlg::Root() const { return m_tree->topLevelItem(0); }

// Falls back to the current item when nothing is selected, and is null when the tree has neither.
QTreeWidgetItem* CZkBkSaveToDiskDlg::Selected() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? m_tree->currentItem() : selected.front();
}

QWidget* CZkBkSaveToDiskDlg::ViewerOwner() { return m_context.viewerOwner; }

// --- The tree -------------------------------------------------------------------------------------

void CZkBkSaveToDiskDlg::FillTree() {
    // The tree is rebuilt from nothing: each item pointer held from before is dead after clear(),
    // and all ticks are lost. RefreshProjectItem is the way to update a project and keep them.
    m_settingChecks = true;
    m_tree->clear();
    auto* root = new CZkBkArchiveTreeItem(kRootItem);
    root->setText(0, QStringLiteral("Projects"));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
    m_tree->addTopLevelItem(root);
    SetItemCheck(root, kUnticked);
    m_settingChecks = false;
    if (m_context.services.ArchiveIndex()) {
        for (const auto& group : m_context.services.ArchiveIndex()->GetGroups()) {
            if (!ShowNew() || group->HasUnsaved())
                AddProjectItem(group);
        }
    }
    m_tree->setCurrentItem(root);
    root->setExpanded(true);
    UpdateSelectionText();
}

void CZkBkSaveToDiskDlg::AddProjectItem(const std::shared_ptr<CBkProjectArchives>& group) {
    QTreeWidgetItem* root = Root();
    auto* item = new CZkBkArchiveTreeItem(kProjectItem);
    item->m_group = group;
    const QString name = Q(group->GetName());
    item->setText(0, name);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    int position = 0;
    // Keeps the projects sorted by name, with an equal name going after the one already there:
    // \"Beta\" added to \"Alpha\", \"Beta\", \"Zeta\" gets position 2. The comparison is case
    // sensitive, so \"alpha\" comes after \"Zeta\".
    while (position < root->childCount() && root->child(position)->text(0).compare(name) <= 0)
        ++position;
    m_settingChecks = true;
    root->insertChild(position, item);
    SetItemCheck(item, kUnticked);
    SetBold(item, group->HasUnsaved());
    m_settingChecks = false;
    const auto archives = engine::WholeArchives(*group);
    // Walks the list backwards and appends, so its last archive is shown on top.
    // RefreshProjectItem keeps the same order by walking forwards and inserting at 0.
    for (auto archive = archives.rbegin(); archive != archives.rend(); ++archive) {
        if (!ShowNew() || !(*archive)->IsSaved())
            AddArchiveItem(item, *archive, item->childCount());
    }
    // The new project is unticked, so a root that was ticked becomes partly ticked here.
    UpdateParents(item);
}

void CZkBkSaveToDiskDlg::AddArchiveItem(QTreeWidgetItem* project, const std::shared_ptr<CBkArchiveRecord>& archive,
                                        int position) {
    auto* item = new CZkBkArchiveTreeItem(kArchiveItem);
    item->m_group = GroupOf(project);
    item->m_archive = archive;
    // What the archive takes on disk: a split archive's volumes count too.
    item->m_bytes = engine::ArchiveBytesOnDisk(archive->GetPath());
    item->setText(0, QStringLiteral("%1  (%2 KB)").arg(Q(archive->GetName())).arg(KiloBytes(item->m_bytes)));
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    m_settingChecks = true;
    project->insertChild(position, item);
    SetItemCheck(item, kUnticked);
    SetBold(item, !archive->IsSaved());
    m_settingChecks = false;
}

// The parent is read first because deleting a tree item also takes it out of its parent.
// UpdateParents starts one level above the item it is given, so a remaining sibling is passed to
// have the parent itself recomputed.
void CZkBkSaveToDiskDlg::RemoveItem(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    delete item;
    if (parent)
        UpdateParents(parent->childCount() ? parent->child(0) : parent);
    UpdateSelectionText();
}

QTreeWidgetItem* CZkBkSaveToDiskDlg::ProjectItemOf(const std::shared_ptr<CBkProjectArchives>& group) const {
    QTreeWidgetItem* root = Root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (GroupOf(root->child(i)) == group)
            return root->child(i);
    }
    return nullptr;
}

// Brings one project in line with its group while archives that stay keep their item and their
// tick. It can delete the project item, when \"Mostrar Nuevos\" is on and nothing unsaved is left,
// so a caller must not use the pointer afterwards.
void CZkBkSaveToDiskDlg::RefreshProjectItem(QTreeWidgetItem* project) {
    const std::shared_ptr<CBkProjectArchives> group = GroupOf(project);
    if (!group)
        return;
    const bool unsaved = group->HasUnsaved();
    if (!unsaved && ShowNew()) {
        RemoveItem(project);
        return;
    }
    SetBold(project, unsaved);
    const auto archives = engine::WholeArchives(*group);
    // Records are matched by address and not by name. A record that was replaced by another for
    // the same archive therefore loses its item and gets a new, unticked one.
    const std::set<const CBkArchiveRecord*> listed = [&] {
        std::set<const CBkArchiveRecord*> set;
        for (const auto& archive : archives)
            set.insert(archive.get());
        return set;
    }();
    std::set<const CBkArchiveRecord*> shown;
    // Runs from the end because deleting a child moves the later ones down by one, which a forward
    // loop would skip.
    for (int i = project->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = project->child(i);
        const std::shared_ptr<CBkArchiveRecord> archive = ArchiveOf(child);
        if (!archive || !listed.count(archive.get()) || (archive->IsSaved() && ShowNew())) {
            delete child;
            continue;
        }
        SetBold(child, !archive->IsSaved());
        shown.insert(archive.get());
    }
    // New archives go on top, the newest first.
    for (const auto& archive : archives) {
        // Each missing archive is inserted at 0, so the last one added ends on top: with A shown
        // and B, C missing from the list A, B, C, the tree reads C, B, A.
        if (!shown.count(archive.get()) && (!ShowNew() || !archive->IsSaved()))
            AddArchiveItem(project, archive, 0);
    }
    // Passing the first child makes UpdateParents recompute the project too. A new unticked
    // archive under a ticked project turns it to partly ticked.
    UpdateParents(project->childCount() ? project->child(0) : project);
    UpdateSelectionText();
}

// Takes the list by value and strikes out each group that has an item in the tree. What remains
// has no item yet and is added if the filter lets it through.
void CZkBkSaveToDiskDlg::RefreshGroups(std::vector<std::shared_ptr<CBkProjectArchives>> groups) {
    QTreeWidgetItem* root = Root();
    // Backwards, since RefreshProjectItem may delete the very item it is given.
    for (int i = root->childCount() - 1; i >= 0 && !groups.empty(); --i) {
        QTreeWidgetItem* project = root->child(i);
        const auto found = std::find(groups.begin(), groups.end(), GroupOf(project));
        if (found == groups.end())
            continue;
        groups.erase(found);
        RefreshProjectItem(project);
    }
    for (const auto& group : groups) {
        if (!ShowNew() || group->HasUnsaved())
            AddProjectItem(group);
    }
    UpdateSelectionText();
}

// --- Checks ---------------------------------------------------------------------------------------

void CZkBkSaveToDiskDlg::SetItemCheck(QTreeWidgetItem* item, int state) {
    // The old value is put back rather than false, so that a caller that already holds the guard
    // keeps it after this call.
    const bool was = m_settingChecks;
    m_settingChecks = true;
    // Written before the check state so that the two agree by the time the item shows its new
    // state.
    item->setData(0, kLastCheckRole, state);
    item->setCheckState(0, ToQt(state));
    m_settingChecks = was;
}

// Sets the item and everything below it to one state, then recomputes what lies above. Both a
// click and the space key end here, so the tree, the parents and the total change together.
void CZkBkSaveToDiskDlg::SetCheck(QTreeWidgetItem* item, int state) {
    if (!item)
        return;
    // A partly ticked item toggles to ticked, and so do all its children; a second toggle clears
    // them all. This matches what Qt does with a click on such a box.
    if (state == kToggle)
        state = CheckOf(item) == kTicked ? kUnticked : kTicked;
    // Goes down level by level: for the root first the root, then its projects, then their
    // archives.
    std::vector<QTreeWidgetItem*> level{item};
    while (!level.empty()) {
        std::vector<QTreeWidgetItem*> next;
        for (QTreeWidgetItem* each : level) {
            SetItemCheck(each, state);
            for (int i = 0; i < each->childCount(); ++i)
                next.push_back(each->child(i));
        }
        level = std::move(next);
    }
    UpdateParents(item);
    UpdateSelectionText();
}

// Recomputes each ancestor from its direct children, nearest first, because the root's state
// depends on the project's new one. With archives ticked, unticked and ticked, the project becomes
// partly ticked, and the root with it.
void CZkBkSaveToDiskDlg::UpdateParents(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool allUnticked = true;
        bool allTicked = true;
        for (int i = 0; i < parent->childCount(); ++i) {
            const int state = CheckOf(parent->child(i));
            allUnticked = allUnticked && state == kUnticked;
            allTicked = allTicked && state == kTicked;
        }
        SetItemCheck(parent, allTicked && parent->childCount() ? kTicked : allUnticked ? kUnticked : kPartly);
    }
}

void CZkBkSaveToDiskDlg::UpdateSelectionText() {
    int count = 0;
    uint64_t bytes = 0;
    if (QTreeWidgetItem* root = Root()) {
        for (int p = 0; p < root->childCount(); ++p) {
            QTreeWidgetItem* project = root->child(p);
            for (int a = 0; a < project->childCount(); ++a) {
                const CZkBkArchiveTreeItem* data = Data(project->child(a));
                // Projects and the root are left out of the count, as their ticks merely sum up
                // those of the archives.
                if (data && data->m_kind == kArchiveItem && CheckOf(data) != kUnticked) {
                    ++count;
                    bytes += data->m_bytes;
                }
            }
        }
    }
    m_selection->setText(QStringLiteral("Selected %1 item(s) (%2)").arg(count).arg(Q(common::FormatSize(bytes, "%M"))));
}

void CZkBkSaveToDiskDlg::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (m_settingChecks || column != 0)
        return;
    // A click on the check box: Qt has already turned it; carry the new state through the tree.
    const int state = CheckOf(item);
    // SetBold in RefreshProjectItem also raises this signal with the guard off. The stored state
    // then equals the shown one and nothing is spread.
    if (item->data(0, kLastCheckRole).toInt() != state)
        SetCheck(item, state);
}

// Handles the shortcuts while the tree has the focus. Returning true keeps the key from the tree:
// Space would otherwise toggle the current box a second time. Enter, V and B without Alt go on to
// the usual handling.
bool CZkBkSaveToDiskDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_tree || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers() & Qt::AltModifier;
    switch (key->key()) {
    case Qt::Key_Space: SetCheck(Selected(), kToggle); return true;
    case Qt::Key_Delete: OnRemove(); return true;
    case Qt::Key_F5: return true;  // "Guardar en el Disco" does nothing
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!alt)
            break;
        OnProperties();
        return true;
    case Qt::Key_V:
        if (!alt)
            break;
        OnView();
        return true;
    case Qt::Key_B:
        if (!alt)
            break;
        OnExplore();
        return true;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Context menu ---------------------------------------------------------------------------------

QMenu* CZkBkSaveToDiskDlg::BuildContextMenu(QTreeWidgetItem* item) {
    auto* menu = new QMenu(this);
    // Ties each menu entry to the same method as its button and shortcut, so the checks inside
    // those methods hold for all three ways in.
    auto add = [&](int command, const QString& text, void (CZkBkSaveToDiskDlg::*handler)()) {
        QAction* action = menu->addAction(text);
        gui::SetControlId(action, command);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // "&Guardar en el Disco\tF5" of the full menu is never offered: it does nothing.
    QAction* properties = add(kMenuProperties, QStringLiteral("&Propiedades\tAlt+Enter"), &CZkBkSaveToDiskDlg::OnProperties);
    QAction* view = add(kMenuView, QStringLiteral("&Ver\tAlt+V"), &CZkBkSaveToDiskDlg::OnView);
    QAction* explore = add(kMenuExplore, QStringLiteral("&Explorar\tAlt+B"), &CZkBkSaveToDiskDlg::OnExplore);
    QAction* separator = menu->addSeparator();
    QAction* remove = add(kMenuRemove, QStringLiteral("Eliminar\tDel"), &CZkBkSaveToDiskDlg::OnRemove);
    // Viewing and exploring stay enabled during a chain read, as they do among the buttons in
    // SetBusy.
    if (m_busy) {
        properties->setEnabled(false);
        remove->setEnabled(false);
    }
    switch (KindOf(item)) {
    case kRootItem:
        properties->setEnabled(false);
        // The root keeps a single, disabled entry. The separator goes too, since it would have
        // nothing below it.
        for (QAction* action : {view, explore, separator, remove})
            menu->removeAction(action);
        break;
    case kProjectItem:
        menu->removeAction(view);
        menu->removeAction(explore);
        break;
    default: break;
    }
    return menu;
}

void CZkBkSaveToDiskDlg::OnContextMenu(const QPoint& pos) {
    // A click on the empty area has no item under it; the menu then serves the selected one.
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        item = Selected();
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    // The menu is a child of this window and goes with it if the window is deleted while the menu
    // is open. The QPointer is null then, and the delete below does nothing.
    QPointer<QMenu> menu = BuildContextMenu(item);
    menu->exec(m_tree->viewport()->mapToGlobal(pos));
    delete menu;
}

// --- Commands -------------------------------------------------------------------------------------

void CZkBkSaveToDiskDlg::Restore(const std::shared_ptr<CBkArchiveRecord>& archive,
                                 const std::shared_ptr<CBkProjectArchives>& group) {
    restore::DiskReadRequest request;
    request.services = m_context.services;
    // At most one of archive and group is set by the callers; both are null for \"Restaurar desde
    // Disco\".
    request.archive = archive;
    request.group = group;
    // The restore window runs its own loop; this window may be closed with its owner meanwhile.
    const QPointer<CZkBkSaveToDiskDlg> self(this);
    const restore::DiskReadOutcome outcome = restore::OpenDiskRead(request, this);
    // Nothing of this object may be touched before this test, m_context included.
    if (!self)
        return;
    if (m_context.restored)
        m_context.restored();
    RefreshGroups(outcome.touchedGroups);
}

void CZkBkSaveToDiskDlg::OnRestore() {
    if (m_busy)
        return;
    QTreeWidgetItem* item = Selected();
    if (KindOf(item) == kProjectItem)
        Restore(nullptr, GroupOf(item));
    else if (KindOf(item) == kArchiveItem)
        Restore(ArchiveOf(item), nullptr);
}

void CZkBkSaveToDiskDlg::OnRestoreFromDisk() {
    if (!m_busy)
        Restore(nullptr, nullptr);
}

void CZkBkSaveToDiskDlg::OnProperties() {
    if (m_busy)
        return;
    QTreeWidgetItem* item = Selected();
    const int kind = KindOf(item);
    if (kind == kProjectItem) {
        const std::shared_ptr<CBkProjectArchives> group = GroupOf(item);
        group->Scan(0);
        CArchivePropDlg dialog(group, this, m_context.services.BackupLog());
        dialog.exec();
        if (dialog.IsChanged())
            RefreshProjectItem(item);
    } else if (kind == kArchiveItem) {
        CArchivePropDlg dialog(ArchiveOf(item), this, m_context.services.BackupLog());
        dialog.exec();
        // The whole project is refreshed for one archive, because marking it as saved can also
        // change the project's bold type or take the project out of the filtered view.
        if (dialog.IsChanged())
            RefreshProjectItem(item->parent());
    } else if (kind == kRootItem) {
        CArchivePropDlg dialog(QStringLiteral("Property: %1").arg(item->text(0)), this);
        dialog.exec();
    }
}

// Has no test of m_busy, so an archive can be viewed while the chains are being read. Without a
// selected archive the viewer opens with no path.
void CZkBkSaveToDiskDlg::OnView() {
    QTreeWidgetItem* item = Selected();
    const std::shared_ptr<CBkArchiveRecord> archive = KindOf(item) == kArchiveItem ? ArchiveOf(item) : nullptr;
    OpenZipViewer(archive ? archive->GetPath() : std::string(), ViewerOwner());
}

void CZkBkSaveToDiskDlg::OnExplore() {
    QTreeWidgetItem* item = Selected();
    const std::shared_ptr<CBkArchiveRecord> archive = KindOf(item) == kArchiveItem ? ArchiveOf(item) : nullptr;
    // With no archive selected, the browser gets a file pattern in place of a path.
    OpenZipBrowser(archive ? archive->GetPath() : std::string("*.zip"), m_context.services.SharedArchiveIndex(),
                   ViewerOwner());
}

void CZkBkSaveToDiskDlg::OnShowNew() {
    if (m_busy)
        return;
    // The full list is about to be shown, so the index is refreshed before FillTree reads its
    // groups. Turning the filter on just narrows what is known and needs no refresh.
    if (!ShowNew() && m_context.services.ArchiveIndex())
        m_context.services.ArchiveIndex()->Refresh(0, true);
    FillTree();
}

// Ticked archives take precedence: if there are some, in whatever project, the selected item is
// ignored. With none ticked, the selected archive alone is removed, and a selected project or the
// root does nothing.
void CZkBkSaveToDiskDlg::OnRemove() {
    if (m_busy)
        return;
    engine::ArchiveList removing;
    std::vector<std::shared_ptr<CBkProjectArchives>> groups;
    if (QTreeWidgetItem* root = Root()) {
        for (int p = 0; p < root->childCount(); ++p) {
            QTreeWidgetItem* project = root->child(p);
            for (int a = 0; a < project->childCount(); ++a) {
                QTreeWidgetItem* item = project->child(a);
                if (KindOf(item) == kArchiveItem && CheckOf(item) == kTicked && ArchiveOf(item)) {
                    removing.push_back(ArchiveOf(item));
                    // Archives are visited project by project, so comparing with the last group is
                    // enough to list each one once.
                    if (groups.empty() || groups.back() != GroupOf(project))
                        groups.push_back(GroupOf(project));
                }
            }
        }
    }
    if (removing.empty()) {
        QTreeWidgetItem* selected = Selected();
        if (KindOf(selected) != kArchiveItem)
            return;
        if (!ArchiveOf(selected)) {
            gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Archive not found"),
                               QMessageBox::Ok, this);
            return;
        }
        removing.push_back(ArchiveOf(selected));
        groups.push_back(GroupOf(selected->parent()));
    }

    // The later archives may lie on a removable disk or a network folder: their chains are read on a
    // worker, and the question comes back by a queued call (a thread that cannot start reads here).
    engine::DependentSearch search = engine::PlanDependentSearch(removing);
    // The search is planned first, because this line moves the list it was planned from.
    m_pending = {std::move(removing), std::move(groups), std::move(search.later), std::move(search.reading)};
    SetBusy(true);
    ReadChainsAndAsk(++m_removalTicket);
}

void CZkBkSaveToDiskDlg::ReadChainsAndAsk(unsigned ticket) {
    const QPointer<QObject> self(this);
    // The worker gets its own copy of the reading plan, so it never shares m_pending with the
    // window thread. It hands its result over through a posted call that carries the ticket.
    const bool started = m_chainReader.Start([this, self, ticket, reading = m_pending.reading] {
        const engine::ChainsRead read = engine::ReadChains(reading, &restore::PageWorker::Stopped);
        restore::PageWorker::Post(self, [this, ticket, read] { AskAndRemove(ticket, read); });
    });
    if (!started)
        AskAndRemove(ticket, engine::ReadChains(m_pending.reading));
}

// Disabling the buttons does not stop the keys, which call the methods directly; that is why those
// methods test m_busy themselves.
void CZkBkSaveToDiskDlg::SetBusy(bool busy) {
    m_busy = busy;
    for (int control : {kRestore, kRestoreFromDisk, kProperties, kRemove})
        Button(control)->setEnabled(!busy);
    m_showNew->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CZkBkSaveToDiskDlg::StopReadingChains() {
    if (!m_busy)
        return;
    // The worker is stopped first, then the ticket is raised. A result that was already queued
    // carries the old number, so AskAndRemove drops it.
    m_chainReader.Stop(m_context.services.BackupLog(), "Administrador de archivos: la lectura de las cadenas de los archivos que se quitan");
    ++m_removalTicket;
    m_pending = {};
    SetBusy(false);
}

// Second stage of a removal, on the window thread. It may run twice for one ticket: once with
// locked archives, then again after a new read with the password.
void CZkBkSaveToDiskDlg::AskAndRemove(unsigned ticket, const engine::ChainsRead& read) {
    if (ticket != m_removalTicket || !m_busy)
        return;
    if (read.AnyLocked() && !m_pending.passwordAsked) {
        // Archives written with a password keep their catalogue encrypted. Without the password
        // (or with a wrong one) such an archive is named as one that may need the removed ones.
        m_pending.passwordAsked = true;
        const QPointer<CZkBkSaveToDiskDlg> self(this);
        const platform::ui::PasswordReply reply = restore::AskPasswordDialog(this, false);
        // The password dialog runs its own loop, in which this window can be closed or deleted.
        // Closing raises the ticket, so the answer then belongs to no removal.
        if (!self || ticket != m_removalTicket || !m_busy)
            return;
        if (reply.choice == platform::ui::PasswordChoice::Ok) {
            m_pending.reading.password = engine::ArchivePassword::Given(reply.password);
            ReadChainsAndAsk(ticket);
            return;
        }
    }
    SetBusy(false);
    // The work moves into a local before the question opens, so m_pending is empty again and the
    // lists stay valid whatever happens to the window meanwhile.
    const PendingRemoval pending = std::exchange(m_pending, {});
    const engine::ArchiveList& removing = pending.removing;
    const engine::ArchiveList dependents = engine::PickDependents(pending.later, read.needed);
    QString question = removing.size() == 1
                           ? QStringLiteral("Do you want to erase archive [%1]?\n Warning, it can't be restored!").arg(Q(removing.front()->GetName()))
                           : QStringLiteral("Do you want to erase %1 archive[s]?\n Warning, it can't be restored!").arg(removing.size());
    if (!dependents.empty()) {
        question += QStringLiteral("\n\nThese later archives need it and can't be restored whole without it:");
        for (const auto& dependent : dependents)
            question += QStringLiteral("\n  ") + Q(dependent->GetName());
    }
    // The window may go with its owner while the question is open.
    const QPointer<CZkBkSaveToDiskDlg> self(this);
    // Enter keeps the archives: the default is "No".
    const int answer = gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), question,
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this, QMessageBox::No);
    // \"No\", \"Cancel\" and a window that is gone all leave the archives as they are.
    if (!self || answer != QMessageBox::Yes)
        return;

    const std::vector<engine::RemovalFailure> failures = engine::RemoveArchives(m_context.services.ArchiveIndex(), removing);
    // A project item may go with the refresh (nothing unsaved left): each is looked up by its group.
    for (const auto& group : pending.groups) {
        if (QTreeWidgetItem* project = ProjectItemOf(group))
            RefreshProjectItem(project);
        // Clears the ticks of what is left in the project, including archives that could not be
        // deleted, so the next removal starts from a fresh choice.
        if (QTreeWidgetItem* project = ProjectItemOf(group))
            SetCheck(project, kUnticked);
    }
    if (failures.empty())
        return;
    QString text;
    for (const engine::RemovalFailure& failure : failures) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        const QString reason = Q(common::SpanishErrorText(failure.error));
        // A failure without an archive concerns the saving of the index, so it gets its own text.
        // All failures are joined into one message, with a blank line between them.
        text += failure.archive ? QStringLiteral("No se puede borrar el archivo [%1]:\n%2").arg(Q(failure.archive->GetName()), reason)
                                : QStringLiteral("No se puede guardar la lista de archivos:\n%1").arg(reason);
    }
    gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, this);
}

// Returns once the manager is closed. If the owner deleted the dialog meanwhile, the QPointer is
// null and the delete at the end has no effect.
void OpenArchiveManager(const CZkBkSaveToDiskDlg::Context& context, QWidget* owner) {
    // The owner may close while the manager is open (the program ends): the dialog is not a stack
    // object its owner could delete under the loop.
    QPointer<CZkBkSaveToDiskDlg> dialog = new CZkBkSaveToDiskDlg(context, owner);
    // Only the owner is blocked, as a dialog blocks its owner window: the viewer and browser opened
    // from here stay usable.
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->exec();
    delete dialog;
}
