/*
 * Edits one project in a window with a tree on the left and the page of the selected node on the
 * right. Each node owns a record that says which view and page it stands for and which root or
 * folder entry it points to. When the selection changes, the page saves first, and a refusal puts
 * the selection back; then the page is kept or replaced, bound to the new record and loaded.
 * Folder levels are read from disk one step ahead of what is expanded. OK saves the page, checks
 * the project's rules and commits before the window closes.
 */
#include "editor/window/CBkProjectDlg.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "common/SpanishErrors.h"
#include "common/CIniFile.h"
#include "common/PathText.h"
#include "editor/window/CPropBkNewFolder.h"
#include "editor/window/CPropBkProject.h"
#include "editor/window/EditorPages.h"
#include "editor/window/RootRemovalQuestion.h"
#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/CPropBkShape.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/WheelGuard.h"
#include "gui/widgets/WindowLayout.h"
#include "platform/core/DirectoryReader.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/project/ProjectRules.h"
#include "projects/project/RootNesting.h"
#include "projects/stored/TypedValues.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A node of the tree: its record (the editor's; null once let go) and what its picture is made of.
class Node : public QTreeWidgetItem {
public:
    Node(std::unique_ptr<CBkProjectDlgItem> item, int image, int selectedImage)
        : record(std::move(item)), image(image), selectedImage(selectedImage) {}
    // Goes with the node: deleting a tree item, alone or with its parent, frees the record, so no
    // page may use it afterwards.
    std::unique_ptr<CBkProjectDlgItem> record;
    int image;
    int selectedImage;
    // The include method last shown by SetNodeOverlay; -1 when the picture carries no mark.
    int overlay = -1;
};

// Unchecked, which holds because BuildTree, AppendRootNode and InsertSortedChild create their
// items as Node. An item of another class in this tree would break it. Null stays null.
Node* AsNode(QTreeWidgetItem* item) { return static_cast<Node*>(item); }

int IncludeOverlay(const CBkFolderItem* entry) { return entry ? static_cast<int>(entry->iIncludeMethod) : -1; }

// In pixels and rising: RootNodeText takes the first width that leaves any text at all.
constexpr int kCompactWidths[] = {200, 250, 300, 350, 400, 450};

}  // namespace

// The path is cut in the middle, so that its start and its last folder stay readable. It is put in
// after the number, so a "%1" or "%2" within the path is not taken for a place to fill.
QString CBkProjectDlg::RootNodeText(int number, const std::string& rootPath, const QFontMetrics& metrics) {
    const QString path = Q(rootPath);
    for (int width : kCompactWidths) {
        const QString compact = metrics.elidedText(path, Qt::ElideMiddle, width);
        if (!compact.isEmpty())
            return QStringLiteral("Root folder %1 [%2]").arg(number).arg(compact);
    }
    // Reached when no width gave a text, as with an empty path.
    return QStringLiteral("Root folder %1").arg(number);
}

// The signals are connected before BuildTree, because selecting the project node there is what
// opens the first page. m_openedActions keeps the actions as they were on opening, for accept to
// compare with.
CBkProjectDlg::CBkProjectDlg(CBkProject& project, QWidget* parent, Commit commit)
    : QDialog(parent), m_project(project), m_openedActions(project.Actions), m_commit(std::move(commit)) {
    gui::GuardWheelOnUnfocusedFields();
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QStringLiteral("Project [%1]").arg(Q(project.GetName())));
    setSizeGripEnabled(true);
    setMinimumSize(kMinWidth, kMinHeight);
    // A new root is most often beside the last one; without one the chooser opens at the home folder.
    if (project.GetRootCount() > 0)
        m_lastRootFolder = project.GetRoot(project.GetRootCount() - 1)->GetRootPath();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 7, 0, 0);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 10, 0);
    auto* folders = new CImageButtonWithStyle(QStringLiteral("Folders list"), this);
    folders->SetImage(QIcon::fromTheme(QStringLiteral("view-list-tree"),
                                       style()->standardIcon(QStyle::SP_FileDialogListView)));
    folders->setToolTip(QStringLiteral("Folders list"));
    folders->setFixedSize(28, 23);
    gui::SetControlId(folders, kFoldersListButton);
    m_foldersButton = folders;
    m_foldersButton->setEnabled(static_cast<bool>(editor::FindFoldersList()));
    top->addWidget(folders);
    m_label = new QLabel(this);
    ShowDescription(Q(project.Description));
    // Left to itself a QLabel guesses the format, and a description containing tags would be drawn
    // as rich text.
    m_label->setTextFormat(Qt::PlainText);
    // An explicit minimum replaces the one the label derives from its text; without it a long
    // description would keep the window from being made narrower.
    m_label->setMinimumWidth(100);
    gui::SetControlId(m_label, kDescriptionLabel);
    top->addWidget(m_label, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    ok->setDefault(true);
    for (QPushButton* button : {ok, cancel, gui::AddWindowHelp(this, gui::kHelpProjectEditor)}) {
        button->setMinimumSize(75, 23);
        top->addWidget(button);
    }
    layout->addLayout(top);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    gui::SetControlId(m_splitter, kSplitter);
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(kMinSplitWidth);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setIconSize(QSize(ProjectTreeImages::kExtent, ProjectTreeImages::kExtent));
    gui::SetControlId(m_tree, kTree);
    // Lets eventFilter see key presses before the tree uses them for its own navigation.
    m_tree->installEventFilter(this);
    gui::ShowCutCellsInToolTips(m_tree);
    // A page taller than the window scrolls rather than squeezing its controls together.
    m_pane = new QScrollArea(m_splitter);
    m_pane->setWidgetResizable(true);
    m_pane->setFrameShape(QFrame::NoFrame);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    connect(ok, &QPushButton::clicked, this, &CBkProjectDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CBkProjectDlg::reject);
    connect(folders, &QPushButton::clicked, this, [this] {
        ShowFoldersList();
        m_tree->setFocus();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CBkProjectDlg::OnCurrentChanged);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &CBkProjectDlg::OnExpanded);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is built for the current node, so the node under the pointer is selected first.
        // If the page refuses to be left, the selection stays where it was and the menu belongs to
        // that node.
        if (QTreeWidgetItem* node = m_tree->itemAt(at))
            m_tree->setCurrentItem(node);
        if (QMenu* menu = BuildContextMenu()) {
            menu->exec(m_tree->viewport()->mapToGlobal(at));
            // The editor is the menu's parent, so without this each right click would leave one
            // more menu behind until the window goes.
            delete menu;
        }
    });
    auto* foldersKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_0), this);
    connect(foldersKey, &QShortcut::activated, this, &CBkProjectDlg::ShowFoldersList);

    // The sizes come first and the tree second. FitFirstSize measures the page, which exists once
    // BuildTree has selected the project node.
    RestoreLayout();
    BuildTree();
    if (!m_placementStored)
        FitFirstSize();
    m_tree->setFocus();
}

// Saving here covers an editor that goes without passing through done; after done it does nothing.
CBkProjectDlg::~CBkProjectDlg() {
    SaveLayout();
    // The page goes before the records it may still point to.
    delete m_page;
    m_page = nullptr;
}

void CBkProjectDlg::RestoreLayout() {
    CIniFile* store = gui::GetAppSettings();
    // Without a stored placement the editor is sized for its page once it has one (FitFirstSize).
    m_placementStored = gui::RestoreWindowPlacement(this, store, kLayoutSection, std::nullopt, std::nullopt);
    if (m_placementStored)
        m_splitWidth = static_cast<int>(store->GetInt(kLayoutSection, kSplitWidthKey, kDefaultSplitWidth));
    // A stored width may be smaller than the tree is allowed to be, so it is raised before the
    // splitter gets it.
    m_splitWidth = std::max(m_splitWidth, kMinSplitWidth);
    // The page's part gets what the tree leaves, but at least 250: a split of 300 in a window 900
    // wide gives 300 and 600, in one 500 wide 300 and 250.
    m_splitter->setSizes({m_splitWidth, std::max(width() - m_splitWidth, 250)});
}

// Starts from the minimum size and grows, in each direction on its own, to what the tree and the
// page need together. Without a page the window keeps its minimum size.
void CBkProjectDlg::FitFirstSize() {
    QSize size = minimumSize();
    if (m_page) {
        // The band of the buttons above the splitter, as the layout places it now.
        layout()->activate();
        // The project page (the one shown at the start) shows best with its groups side by side.
        const auto* project = qobject_cast<CPropBkProject*>(m_page);
        const QSize page = project ? project->SideBySideSize() : m_page->minimumSizeHint();
        // The width adds up the tree, the splitter's handle, the page and a vertical scroll bar,
        // so that a bar appearing later does not cover the page. The height is the page's plus
        // everything above the splitter.
        size = size.expandedTo(QSize(kFirstTreeWidth + m_splitter->handleWidth() + page.width() +
                                         m_pane->verticalScrollBar()->sizeHint().width(),
                                     m_splitter->geometry().top() + page.height()));
    }
    const QWidget* owner = parentWidget() ? parentWidget() : this;
    // Cut to the screen first and raised to the minimum afterwards, so on a very small screen the
    // minimum size wins.
    if (const QScreen* screen = owner->screen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    resize(size);
    m_splitter->setSizes({kFirstTreeWidth, std::max(size.width() - kFirstTreeWidth, 250)});
}

void CBkProjectDlg::SaveLayout() {
    // Stores at most once. A minimized window is skipped without setting the flag, so a later call
    // can still store its placement.
    if (m_layoutSaved || isMinimized())
        return;
    m_layoutSaved = true;
    CIniFile* store = gui::GetAppSettings();
    if (!store)
        return;
    gui::SaveWindowPlacement(this, store, kLayoutSection);
    const QList<int> sizes = m_splitter->sizes();
    // When the splitter reports no width for the tree, the last known one is stored instead of 0.
    if (!sizes.isEmpty() && sizes.front() > 0)
        m_splitWidth = std::max(sizes.front(), kMinSplitWidth);
    store->SetInt(kLayoutSection, kSplitWidthKey, m_splitWidth);
}

// Line breaks, tabs and other control characters become blanks, which keeps the label to one line:
// "a", a line break and "b" show as "a b". The change is made in a copy, not in the description
// itself.
void CBkProjectDlg::ShowDescription(const QString& description) {
    QString line = description;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    m_label->setText(line);
}

// Both OK and Cancel end here, while the window still has its placement and splitter sizes.
void CBkProjectDlg::done(int result) {
    SaveLayout();
    QDialog::done(result);
}

// Three steps can each keep the window open: the page refuses its data, the project breaks a rule,
// or the commit fails. The order matters, since the rules are checked on what the page has just
// written into the project.
void CBkProjectDlg::accept() {
    if (m_page && !m_page->SaveData(true))
        return;
    // What no single page sees (a root that took its sub-folders after another was added inside
    // it, a mail whose account cannot send): nothing is stored while the project breaks a rule.
    const CBkProjectActions& actions = m_project.Actions;
    // True when one of the three mail switches or the address differs from what the project had on
    // opening. The rules check is told, so it can tell a mail setting made now from one that was
    // there before.
    const bool mailChanged = actions.bOnErrorEMail != m_openedActions.bOnErrorEMail ||
                             actions.bOnWarningEMail != m_openedActions.bOnWarningEMail ||
                             actions.bOnCompleteEMail != m_openedActions.bOnCompleteEMail ||
                             actions.sNotifyEMail != m_openedActions.sNotifyEMail;
    if (const platform::Status rules = projects::CheckProjectRules(m_project, mailChanged); !rules) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("QuentoBackup"),
                           QString::fromStdString(common::SpanishErrorText(rules.GetError())), QMessageBox::Ok, this);
        return;
    }
    // Without a commit function the changes stay in the project object the caller passed in.
    if (m_commit) {
        if (const platform::Status stored = m_commit(m_project); !stored) {
            gui::AskMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                               QStringLiteral("No se pudo guardar el proyecto:\n") +
                                   QString::fromStdString(common::SpanishErrorText(stored.GetError())),
                               QMessageBox::Ok, this);
            return;
        }
    }
    QDialog::accept();
}

// ---- The tree -----------------------------------------------------------------------------------

CBkProjectDlgItem* CBkProjectDlg::Record(QTreeWidgetItem* node) const {
    // Null for no node and for a node whose record was let go by ReleaseRecords; callers treat
    // both as nothing to work on.
    return node ? AsNode(node)->record.get() : nullptr;
}

// Remembers the method on the node and draws the picture again from the node's own images, so the
// mark can change without the caller knowing which picture it has.
void CBkProjectDlg::SetNodeOverlay(QTreeWidgetItem* node, int includeMethod) {
    if (!node)
        return;
    Node* n = AsNode(node);
    n->overlay = includeMethod;
    n->setIcon(0, m_images.Icon(n->image, n->selectedImage, includeMethod));
}

int CBkProjectDlg::GetNodeOverlay(QTreeWidgetItem* node) const { return node ? AsNode(node)->overlay : -1; }

// The tree has a single top-level item, the project; the root folders are its children. Null until
// BuildTree has added it.
QTreeWidgetItem* CBkProjectDlg::ProjectNode() const { return m_tree->topLevelItem(0); }

void CBkProjectDlg::BuildTree() {
    m_tree->clear();
    auto* project = new Node(std::make_unique<CBkProjectDlgItem>(CBkProjectDlgItem::kProjectView,
                                                                 CBkProjectDlgItem::kProjectPage, nullptr),
                             ProjectTreeImages::kFolder, ProjectTreeImages::kFolderOpen);
    project->setText(0, QStringLiteral("Project"));
    m_tree->addTopLevelItem(project);
    SetNodeOverlay(project, -1);
    auto* addRoot = new Node(std::make_unique<CBkProjectDlgItem>(CBkProjectDlgItem::kAddRootView,
                                                                 CBkProjectDlgItem::kNewRootPage, nullptr),
                             ProjectTreeImages::kAddRoot, ProjectTreeImages::kAddRoot);
    addRoot->setText(0, QStringLiteral("Add new root folder"));
    project->addChild(addRoot);
    SetNodeOverlay(addRoot, -1);
    // Each root gets its first level of folders here; deeper levels wait until a node is expanded,
    // so opening a project does not read whole disks.
    for (int i = 0; i < m_project.GetRootCount(); ++i)
        FillSubFolders(AppendRootNode(m_project.GetRoot(i), i + 1), true);
    // Fires OnCurrentChanged, which creates and loads the project page.
    m_tree->setCurrentItem(project);
    project->setExpanded(true);
}

// The number is the one shown, counting from 1. The node goes to the end of the project's
// children, so the roots must be appended in the project's order for the numbers to fit.
QTreeWidgetItem* CBkProjectDlg::AppendRootNode(CBkRootItem* root, int number) {
    auto* node = new Node(std::make_unique<CBkProjectDlgItem>(CBkProjectDlgItem::kRootView,
                                                              CBkProjectDlgItem::kFolderPage, root),
                          ProjectTreeImages::kRoot, ProjectTreeImages::kRootOpen);
    ShowRootNodeText(node, number, root->GetRootPath());
    ProjectNode()->addChild(node);
    // A root has no entry of its own for this; its mark is the include method of its default
    // folder.
    SetNodeOverlay(node, IncludeOverlay(&root->GetDefaultFolder()));
    return node;
}

// Numbers the roots in tree order and passes over the "Add new root folder" node. When root 2 of 3
// is removed, the former root 3 becomes 2. The paths are written anew as well, which
// ChangeRootFolder relies on.
void CBkProjectDlg::RenumberRoots() {
    QTreeWidgetItem* project = ProjectNode();
    int number = 0;
    for (int i = 0; i < project->childCount(); ++i) {
        QTreeWidgetItem* node = project->child(i);
        const CBkProjectDlgItem* record = Record(node);
        if (record && record->m_nViewKind == CBkProjectDlgItem::kRootView && record->Root())
            ShowRootNodeText(node, ++number, record->Root()->GetRootPath());
    }
}

void CBkProjectDlg::ShowRootNodeText(QTreeWidgetItem* node, int number, const std::string& rootPath) {
    const QString text = RootNodeText(number, rootPath, m_tree->fontMetrics());
    node->setText(0, text);
    // A path cut short in the label shows whole in its tool tip, as every list's cut cells do.
    const QString whole = QStringLiteral("Root folder %1 [%2]").arg(number).arg(Q(rootPath));
    node->setToolTip(0, text == whole ? QString() : whole);
}

// Compares addresses, so a node whose m_pObject has been set to null is no longer found. A null
// root finds nothing.
QTreeWidgetItem* CBkProjectDlg::FindRootNode(const CBkRootItem* root) const {
    QTreeWidgetItem* project = ProjectNode();
    for (int i = 0; root && project && i < project->childCount(); ++i) {
        const CBkProjectDlgItem* record = Record(project->child(i));
        if (record && record->m_nViewKind == CBkProjectDlgItem::kRootView && record->m_pObject == root)
            return project->child(i);
    }
    return nullptr;
}

// The comparison is exact, unlike the sorting: "Docs" and "docs" are two different folders.
QTreeWidgetItem* CBkProjectDlg::ChildByText(QTreeWidgetItem* node, const QString& text) const {
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) == text)
            return node->child(i);
    }
    return nullptr;
}

// Frees the records of the node and everything below it while the nodes stay in the tree. From
// then on Record gives null for them: selecting one shows no page, and filling passes over them.
void CBkProjectDlg::ReleaseRecords(QTreeWidgetItem* node) {
    AsNode(node)->record.reset();
    for (int i = 0; i < node->childCount(); ++i)
        ReleaseRecords(node->child(i));
}

// The root a folder node belongs to: its own object for a root node, otherwise that of the nearest
// root above. Null for nodes that are not folders.
CBkRootItem* CBkProjectDlg::GetNodeFolder(QTreeWidgetItem* node) const {
    const CBkProjectDlgItem* record = Record(node);
    if (!record || record->m_nPageKind != CBkProjectDlgItem::kFolderPage)
        return nullptr;
    if (record->m_nViewKind == CBkProjectDlgItem::kRootView)
        return record->Root();
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) {
        const CBkProjectDlgItem* above = Record(up);
        if (above && above->m_nViewKind == CBkProjectDlgItem::kRootView)
            return above->Root();
    }
    return nullptr;
}

// The path below the root, ending in a slash as in the project's folder entries: "b" inside "a"
// gives "a/b/". A root gives the empty path, which is right for joining to its own path.
std::string CBkProjectDlg::GetNodePath(QTreeWidgetItem* node) const {
    const CBkProjectDlgItem* record = Record(node);
    if (!record || record->m_nPageKind != CBkProjectDlgItem::kFolderPage ||
        record->m_nViewKind == CBkProjectDlgItem::kRootView)
        return {};
    std::string path;
    for (QTreeWidgetItem* at = node; at; at = at->parent()) {
        const CBkProjectDlgItem* here = Record(at);
        if (here && here->m_nViewKind == CBkProjectDlgItem::kRootView)
            return path;
        // The label is used as the folder name, so the text of a folder node must stay the bare
        // name, with no number or remark added.
        path = at->text(0).toStdString() + "/" + path;
    }
    return {};  // no root above it
}

// A null entry means the project has no settings of its own for this folder; the node then carries
// no mark. The picture tells folders on disk from those that are merely listed in the project.
QTreeWidgetItem* CBkProjectDlg::InsertSortedChild(QTreeWidgetItem* parent, const QString& text, bool onDisk,
                                                  CBkFolderItem* entry) {
    auto* node = new Node(std::make_unique<CBkProjectDlgItem>(CBkProjectDlgItem::kFolderView,
                                                              CBkProjectDlgItem::kFolderPage, entry),
                          onDisk ? ProjectTreeImages::kFolder : ProjectTreeImages::kListedOnly,
                          onDisk ? ProjectTreeImages::kFolderOpen : ProjectTreeImages::kListedOnlyOpen);
    node->setText(0, text);
    int at = 0;
    // Ignores case and goes past equal names, so "docs" added after "Docs" stands right behind it.
    while (at < parent->childCount() && QString::compare(parent->child(at)->text(0), text, Qt::CaseInsensitive) <= 0)
        ++at;
    parent->insertChild(at, node);
    SetNodeOverlay(node, IncludeOverlay(entry));
    return node;
}

// With refresh the node's children are thrown away and its own level is read again. Without it the
// children stay and the level below each of them is read, so that those with sub-folders can show
// that they can be expanded. The second way adds without clearing, so it must run once per set of
// children.
void CBkProjectDlg::FillSubFolders(QTreeWidgetItem* node, bool refresh) {
    Node* n = AsNode(node);
    if (!n || !n->record)
        return;
    std::vector<QTreeWidgetItem*> work;
    if (refresh) {
        // The node's children go with their records; the node keeps its own, which a page may be
        // bound to.
        for (QTreeWidgetItem* child : n->takeChildren())
            delete child;
        work.push_back(node);
    } else {
        // Set before the reading starts; OnExpanded looks at it and would otherwise add the same
        // folders again at the next expansion.
        n->record->m_bChildrenFilled = true;
        for (int i = 0; i < node->childCount(); ++i)
            work.push_back(node->child(i));
    }
    CBkRootItem* root = GetNodeFolder(node);
    if (!root)
        return;
    for (QTreeWidgetItem* target : work) {
        if (!Record(target))
            continue;  // let go of by a removal: listed again when its parent is refreshed
        const std::string relative = GetNodePath(target);
        const std::string path = root->GetRootPath() + relative;
        // The names already shown at this level. A folder both on disk and in the project appears
        // once, with the picture of one on disk.
        std::set<std::string> names;
        platform::DirectoryReader reader;
        // When the folder cannot be opened, nothing is added from disk, but the folders the
        // project lists below it still appear.
        if (reader.Open(path, platform::DirectoryReader::Detail::KindOnly)) {
            platform::DirectoryItem item;
            while (reader.Next(item)) {
                if (item.kind != platform::DirectoryItem::Kind::Directory)
                    continue;
                names.insert(item.name);
                InsertSortedChild(target, Q(item.name), true, root->FindFolder(relative + item.name + "/"));
            }
        }
        // Folders the project lists below this one that are not on disk.
        for (int i = 0; i < root->GetFolderCount(); ++i) {
            const std::string& listed = root->GetFolder(i)->RelativePath;
            if (listed.compare(0, relative.size(), relative) != 0)
                continue;
            // With a relative path of "a/" an entry "a/b/c/" leaves "b/c/" and shows as "b", even
            // if "a/b/" has no entry itself. The entry "a/" leaves nothing and is passed over.
            const std::string rest = listed.substr(relative.size());
            const std::string name = rest.substr(0, rest.find('/'));
            if (name.empty() || !names.insert(name).second)
                continue;
            InsertSortedChild(target, Q(name), false, root->FindFolder(relative + name + "/"));
        }
    }
}

// Reads ahead the first time a folder node opens; the project node and the node for adding a root
// have other pages and are left out.
void CBkProjectDlg::OnExpanded(QTreeWidgetItem* node) {
    const CBkProjectDlgItem* record = Record(node);
    if (record && record->m_nPageKind == CBkProjectDlgItem::kFolderPage && !record->m_bChildrenFilled)
        FillSubFolders(node, false);
}

// ---- Pages --------------------------------------------------------------------------------------

void CBkProjectDlg::OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // Putting the selection back fires this signal once more; without the flag the refusing page
    // would be asked, and would complain, a second time.
    if (m_reverting)
        return;
    // While a root is being removed the page is not saved, because what it showed no longer
    // exists. There is no previous node when the first selection is made.
    if (m_page && !m_removing && previous && !m_page->SaveData(true)) {
        // The page refused its data and said why: the selection stays on its node.
        m_reverting = true;
        m_tree->setCurrentItem(previous);
        m_reverting = false;
        return;
    }
    CBkProjectDlgItem* record = Record(current);
    if (!record) {
        ShowPage(-1, -1);
        return;
    }
    ShowPage(record->m_nViewKind, record->m_nPageKind);
    if (m_page) {
        // The page must know its record before it loads, since SaveData(false) reads from it.
        m_page->SetItemData(record);
        m_page->SaveData(false);
    }
}

// Makes sure the right page stands in the pane, without filling it; OnCurrentChanged binds and
// loads it afterwards. Roots and sub-folders are different views with the same page kind, so
// moving between them keeps the page and updates m_viewKind.
void CBkProjectDlg::ShowPage(int viewKind, int pageKind) {
    if (m_page && viewKind == m_viewKind)
        return;
    if (m_page && pageKind != m_pageKind) {
        delete m_page;
        m_page = nullptr;
    }
    if (!m_page) {
        switch (pageKind) {
        case CBkProjectDlgItem::kProjectPage:
            m_page = new CPropBkProject(*this, m_pane);
            break;
        case CBkProjectDlgItem::kNewRootPage:
            m_page = new CPropBkNewFolder(*this, m_pane);
            break;
        default:
            // Kinds not built here come from the factories that EditorPages knows; without one
            // there is no page.
            if (const editor::PageFactory make = editor::FindPage(pageKind))
                m_page = make(*this, m_pane);
            break;
        }
        if (!m_page) {
            // Resets both kinds, so that the next selection starts afresh instead of being
            // compared with a page that is gone.
            m_viewKind = m_pageKind = -1;
            return;
        }
        m_pane->setWidget(m_page);
        m_page->setEnabled(true);
        // A widget given to a scroll area that is already visible stays hidden until it is shown
        // explicitly.
        m_page->show();
        // The tree never takes the room the page needs.
        m_pane->setMinimumWidth(std::max(m_page->minimumSizeHint().width(), 0) +
                                m_pane->verticalScrollBar()->sizeHint().width());
    }
    m_viewKind = viewKind;
    m_pageKind = pageKind;
}

// ---- Commands -----------------------------------------------------------------------------------

bool CBkProjectDlg::TakeRootPath(CBkRootItem& root, const std::string& folder) {
    // A folder that is a root already would be backed up twice, and its entries would compete.
    if (m_project.FindRootByPath(folder, &root)) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"),
                           QStringLiteral("La carpeta [%1] ya es una carpeta raíz del proyecto.").arg(Q(folder)),
                           QMessageBox::Ok, this);
        return false;
    }
    // The checks come before SetRootPath, so a folder refused by them leaves the root as it was.
    // An error from SetRootPath itself is reported in the same way.
    platform::Status usable = projects::CheckRootFolder(root.GetReadFolders(folder), m_project.GetRootFolders(&root));
    if (usable)
        usable = root.SetRootPath(folder);
    if (!usable) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), Q(common::SpanishErrorText(usable.GetError())), QMessageBox::Ok,
                           this);
        return false;
    }
    // Taken all the same: the folder may be on a drive that is not mounted now.
    if (const platform::Status readable = projects::WarnRootFolderUnreadable(folder); !readable)
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Alerta"), Q(common::SpanishErrorText(readable.GetError())),
                           QMessageBox::Ok, this);
    return true;
}

void CBkProjectDlg::AddRootFolder() {
    CFolderBrowser browser;
    browser.title = "Elegir Nueva Carpeta raíz(root)";
    browser.folder = m_lastRootFolder;
    if (browser.Browse(this) != CFolderBrowser::kChosen)
        return;
    // Remembered before the folder is checked, so after a refusal the next browser opens where the
    // person was.
    m_lastRootFolder = browser.folder;
    auto root = std::make_unique<CBkRootItem>(&m_project);
    // A refused root is still owned here and goes away with the function; the project has not seen
    // it.
    if (!TakeRootPath(*root, browser.folder))
        return;
    root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
    CBkRootItem* added = m_project.AddRoot(std::move(root));
    // The count already includes the new root, so it is also the new root's number.
    QTreeWidgetItem* node = AppendRootNode(added, m_project.GetRootCount());
    FillSubFolders(node, true);
    // Leaves the current page, which may refuse its data; the new root is then in the tree but not
    // selected.
    m_tree->setCurrentItem(node);
}

void CBkProjectDlg::ChangeRootFolder() {
    QTreeWidgetItem* node = m_tree->currentItem();
    const CBkProjectDlgItem* record = Record(node);
    if (!record || record->m_nViewKind != CBkProjectDlgItem::kRootView || !record->Root())
        return;
    CBkRootItem* root = record->Root();
    if (m_page)
        m_page->SaveData(true);
    CFolderBrowser browser;
    browser.title = "Elegir nueva carpeta raíz(root)";
    browser.folder = root->GetRootPath();
    if (browser.Browse(this) != CFolderBrowser::kChosen)
        return;
    if (!TakeRootPath(*root, browser.folder))
        return;
    // The page stays bound to the same record, but the root now has another path, so the controls
    // are loaded again.
    if (m_page)
        m_page->SaveData(false);
    // The folders below still belong to the old path; they are listed anew before RenumberRoots
    // writes the new path into the label.
    RefreshNode();
    RenumberRoots();
}

// Reads the folder itself again and then the level below its children, the same state an expanded
// node has. The node keeps its record, so the page bound to it stays usable, and it is left
// collapsed.
void CBkProjectDlg::RefreshNode() {
    QTreeWidgetItem* node = m_tree->currentItem();
    CBkProjectDlgItem* record = Record(node);
    if (!record || record->m_nPageKind != CBkProjectDlgItem::kFolderPage)
        return;
    node->setExpanded(false);
    record->m_bChildrenFilled = false;
    FillSubFolders(node, true);
    FillSubFolders(node, false);
}

// A root is removed from the project after a question. A sub-folder is not deleted: its page
// switches it in or out of use, so the same command also takes it back. Other nodes are left
// alone.
void CBkProjectDlg::DeleteNode() {
    QTreeWidgetItem* node = m_tree->currentItem();
    const CBkProjectDlgItem* record = Record(node);
    if (!record)
        return;
    if (record->m_nViewKind == CBkProjectDlgItem::kRootView) {
        CBkRootItem* root = record->Root();
        if (root && editor::AskRemoveRootFolder(this, QStringLiteral("Alerta"),
                                                QStringLiteral("Desea eliminar la carpeta root [%1]?")
                                                    .arg(Q(common::RemoveBackslash(root->GetRootPath()))),
                                                root->GetRootPath()))
            RemoveRootNode(CBkProjectDlgItem::kRootView, root);
    } else if (record->m_nViewKind == CBkProjectDlgItem::kFolderView) {
        if (auto* commands = dynamic_cast<CBkFolderPageCommands*>(m_page))
            commands->ToggleFolderUsed();
    }
}

// Hands over the root and folder entry of the selected node; the root is null when the project
// node is selected.
void CBkProjectDlg::ShowFoldersList() {
    const editor::FoldersListOpener open = editor::FindFoldersList();
    QTreeWidgetItem* node = m_tree->currentItem();
    const CBkProjectDlgItem* record = Record(node);
    if (!open || !record)
        return;
    open(*this, GetNodeFolder(node), record->Folder());
}

// The object must be of the class the kind names, a CBkRootItem or a CBkFolderItem, as it arrives
// without a type. True when something was removed or switched off.
bool CBkProjectDlg::RemoveRootNode(int kind, void* object) {
    if (!object)
        return false;
    if (kind == CBkProjectDlgItem::kRootView) {
        auto* root = static_cast<CBkRootItem*>(object);
        QTreeWidgetItem* node = FindRootNode(root);
        if (!node)
            return false;
        CBkProjectDlgItem* record = Record(node);
        record->m_pObject = nullptr;
        if (m_page && node == m_tree->currentItem())
            m_page->SetItemData(record);  // the page lets go of the root
        // Removing the selected node moves the selection; the page has nothing of it to save.
        m_removing = true;
        ReleaseRecords(node);
        delete node;
        m_removing = false;
        RenumberRoots();
        // The root leaves the project last, after its node is gone and the other roots have their
        // new numbers.
        m_project.RemoveRoot(root);
        return true;
    }
    if (kind != CBkProjectDlgItem::kFolderView)
        return false;
    auto* entry = static_cast<CBkFolderItem*>(object);
    CBkRootItem* root = entry->GetOwner();
    QTreeWidgetItem* node = FindRootNode(root);
    if (!node)
        return false;
    node->setExpanded(true);
    const QString path = Q(entry->RelativePath);
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (!node)
            break;
        // Expanding reads the next level through OnExpanded, so the child looked up at the
        // following step exists. For "a/b/c/" the root, "a" and "b" are opened in turn.
        node->setExpanded(true);
        node = ChildByText(node, part);
    }
    // For the selected folder the page does the work, so that its controls and the tree agree. A
    // folder not in use has nothing to remove.
    if (node && node == m_tree->currentItem()) {
        auto* commands = dynamic_cast<CBkFolderPageCommands*>(m_page);
        if (!commands || !commands->IsFolderUsed())
            return false;
        commands->ToggleFolderUsed();
        return true;
    }
    // The tree may not hold the folder; its entry is removed from the root all the same. Where a
    // node exists, its records are let go first, because they point to the entry.
    if (node) {
        SetNodeOverlay(node, -1);
        ReleaseRecords(node);
    }
    return root->RemoveFolder(entry) != nullptr;
}

// Selects the node for a root or folder entry and opens the levels on the way to it, as
// RemoveRootNode does. If a part of the path is not in the tree, the selection stays unchanged.
void CBkProjectDlg::SelectNode(int kind, void* object) {
    if (kind == CBkProjectDlgItem::kProjectView) {
        m_tree->setCurrentItem(ProjectNode());
        return;
    }
    if (kind == CBkProjectDlgItem::kRootView) {
        if (QTreeWidgetItem* node = FindRootNode(static_cast<CBkRootItem*>(object)))
            m_tree->setCurrentItem(node);
        return;
    }
    if (kind != CBkProjectDlgItem::kFolderView || !object)
        return;
    auto* entry = static_cast<CBkFolderItem*>(object);
    QTreeWidgetItem* node = FindRootNode(entry->GetOwner());
    if (!node)
        return;
    node->setExpanded(true);
    for (const QString& part : Q(entry->RelativePath).split('/', Qt::SkipEmptyParts)) {
        node->setExpanded(true);
        node = ChildByText(node, part);
        if (!node)
            return;
    }
    m_tree->setCurrentItem(node);
}

// ---- Keys and menu ------------------------------------------------------------------------------

bool CBkProjectDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (OnTreeKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// True means the key was used. It works on the selected node, so without a record nothing is done
// and the tree gets the key.
bool CBkProjectDlg::OnTreeKey(int key, Qt::KeyboardModifiers modifiers) {
    QTreeWidgetItem* node = m_tree->currentItem();
    const CBkProjectDlgItem* record = Record(node);
    if (!record)
        return false;
    const int view = record->m_nViewKind;
    // Null when the current page does not offer folder commands or there is no page; Insert and
    // Delete on a folder then have no effect but are still used up.
    auto* commands = dynamic_cast<CBkFolderPageCommands*>(m_page);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl && key == Qt::Key_N) {
        AddRootFolder();
        return true;
    }
    if (ctrl && key == Qt::Key_H) {
        ChangeRootFolder();
        return true;
    }
    if (ctrl && key == Qt::Key_R) {
        RefreshNode();
        return true;
    }
    if (ctrl)
        return false;
    if (key == Qt::Key_Insert) {
        if (view == CBkProjectDlgItem::kProjectView || view == CBkProjectDlgItem::kAddRootView) {
            AddRootFolder();
        } else if (commands) {
            // On a folder not in use Insert takes it into use; on one in use, or on a root, it
            // moves on to the next include method.
            if (view == CBkProjectDlgItem::kFolderView && !commands->IsFolderUsed())
                commands->ToggleFolderUsed();
            else
                commands->CycleIncludeMethod();
        }
        // Keeps the focus in the tree, so Insert can be pressed repeatedly.
        m_tree->setFocus();
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (view == CBkProjectDlgItem::kFolderView) {
            // DeleteNode would toggle, and Delete on an unused folder would then take it into use;
            // here the key can do no more than switch a folder off.
            if (commands && commands->IsFolderUsed())
                commands->ToggleFolderUsed();
        } else {
            DeleteNode();
        }
        return true;
    }
    return false;
}

// Depends on the kind of the selected node. The caller runs the menu and deletes it; null when the
// node has no record.
QMenu* CBkProjectDlg::BuildContextMenu() {
    QTreeWidgetItem* node = m_tree->currentItem();
    const CBkProjectDlgItem* record = Record(node);
    if (!record)
        return nullptr;
    auto* menu = new QMenu(this);
    auto add = [&](int id, const char* text, auto slot) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        gui::SetControlId(action, id);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // What follows the tab is shown as the key but does not bind it: Alt+0 is the shortcut made in
    // the constructor, and the other keys are handled by OnTreeKey.
    QAction* folders = add(kFoldersList, "Lista de Carpetas\tAlt+0", &CBkProjectDlg::ShowFoldersList);
    folders->setEnabled(static_cast<bool>(editor::FindFoldersList()));
    menu->addSeparator();
    switch (record->m_nViewKind) {
    case CBkProjectDlgItem::kProjectView:
    case CBkProjectDlgItem::kAddRootView:
        add(kAddRoot, "Crear Nueva carpeta Raíz\tCtrl+N", &CBkProjectDlg::AddRootFolder);
        break;
    case CBkProjectDlgItem::kRootView:
        add(kChangeRoot, "Cambiar carpeta\tCtrl+H", &CBkProjectDlg::ChangeRootFolder);
        add(kDelete, "Eliminar\tDel", &CBkProjectDlg::DeleteNode);
        add(kRefresh, "Actualizar\tCtrl+R", &CBkProjectDlg::RefreshNode);
        break;
    default: {
        QAction* tune = add(kDelete, "Tune\tIns/Del", &CBkProjectDlg::DeleteNode);
        auto* commands = dynamic_cast<CBkFolderPageCommands*>(m_page);
        tune->setCheckable(true);
        // The tick shows whether the folder is in use now; choosing the entry switches that
        // through DeleteNode.
        tune->setChecked(commands && commands->IsFolderUsed());
        tune->setEnabled(commands != nullptr);
        add(kRefresh, "Actualizar\tCtrl+R", &CBkProjectDlg::RefreshNode);
        break;
    }
    }
    return menu;
}
