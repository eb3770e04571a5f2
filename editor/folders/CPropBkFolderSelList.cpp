/*
 * Shows the project as a three-level tree and turns what the user does in it into calls on the
 * editor. FillTree must run before SelectInitialNode, which searches the nodes it made. Buttons,
 * double click and keys all end in the same handlers, which read the kind and object stored on the
 * current node and pass them to the editor. After a removal the tree is patched in place rather
 * than filled again, so it has to stay in step with the project's root order.
 */
#include "editor/folders/CPropBkFolderSelList.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/folders/CBkFolderEditorHost.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/MessageBox.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"

namespace {

// Both roles are kept on column 0, and KindOf and ObjectOf read them back from there.
constexpr int kKindRole = Qt::UserRole;
constexpr int kObjectRole = Qt::UserRole + 1;

QString RootText(int number) { return QStringLiteral("Root folder %1").arg(number); }

}  // namespace

CPropBkFolderSelList::CPropBkFolderSelList(QWidget* parent) : QWidget(parent) {
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(ProjectTreeImages::kExtent, ProjectTreeImages::kExtent));
    m_tree->setRootIsDecorated(true);
    gui::SetControlId(m_tree, kTree);
    m_delete = new QPushButton(QStringLiteral("Borrar"), this);
    m_goTo = new QPushButton(QStringLiteral("Ir a"), this);
    m_close = new QPushButton(QStringLiteral("Cerrar"), this);
    gui::SetControlId(m_delete, kDelete);
    gui::SetControlId(m_goTo, kGoTo);
    gui::SetControlId(m_close, kClose);
    m_goTo->setDefault(true);
    // Hidden from the start; whoever wants it visible can show it through CloseButton(). Escape
    // closes the list either way.
    m_close->hide();
    for (QPushButton* button : {m_delete, m_goTo, m_close})
        button->setMinimumWidth(60);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addWidget(m_goTo);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 2);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    // The tree has the keyboard focus while the user moves in it, so its keys have to be caught
    // before it handles them itself.
    m_tree->installEventFilter(this);
    connect(m_goTo, &QPushButton::clicked, this, [this] { OnGoTo(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteRootFolder(); });
    connect(m_close, &QPushButton::clicked, this, [this] { OnCloseList(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnGoTo(); });
}

// With a null parent the node belongs to no tree until the caller adds it, as FillTree does for
// the project node.
QTreeWidgetItem* CPropBkFolderSelList::MakeNode(QTreeWidgetItem* parent, const QString& text, int kind, void* object,
                                                int method) {
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kKindRole, kind);
    // The pointer is stored as a plain integer: the node does not own the object, and nothing here
    // notices if the object goes away.
    node->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    // The pictures of the editor's tree: a root as a drive, the project and listed folders as folders.
    const bool root = kind == CBkFolderEditorHost::kRootNode;
    node->setIcon(0, m_images.Icon(root ? ProjectTreeImages::kRoot : ProjectTreeImages::kFolder,
                                   root ? ProjectTreeImages::kRootOpen : ProjectTreeImages::kFolderOpen, method));
    return node;
}

// A null node gives -1, and ObjectOf gives null for it, so callers may pass a missing node.
int CPropBkFolderSelList::KindOf(const QTreeWidgetItem* node) { return node ? node->data(0, kKindRole).toInt() : -1; }

void* CPropBkFolderSelList::ObjectOf(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<void*>(node->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

void CPropBkFolderSelList::FillTree() {
    // This deletes the earlier nodes, so no node pointer may be kept across a refill. Without an
    // editor the tree stays empty.
    m_tree->clear();
    if (!m_editor)
        return;
    CBkProject& project = m_editor->Project();
    auto* top = MakeNode(nullptr, QStringLiteral("Project"), CBkFolderEditorHost::kProjectNode, nullptr, -1);
    m_tree->addTopLevelItem(top);
    for (int i = 0; i < project.GetRootCount(); ++i) {
        CBkRootItem* root = project.GetRoot(i);
        QTreeWidgetItem* rootNode = MakeNode(top, RootText(i + 1), CBkFolderEditorHost::kRootNode, root,
                                             static_cast<int>(root->GetDefaultFolder().iIncludeMethod));
        for (int f = 0; f < root->GetFolderCount(); ++f) {
            CBkFolderItem* folder = root->GetFolder(f);
            MakeNode(rootNode, QString::fromStdString(folder->RelativePath), CBkFolderEditorHost::kFolderNode, folder,
                     static_cast<int>(folder->iIncludeMethod));
        }
        // Only the folders under a root are sorted, by their text. A folder's row therefore need
        // not be its index in the root, and lookups go by the stored object. The roots keep the
        // project's order, on which their numbers depend.
        rootNode->sortChildren(0, Qt::AscendingOrder);
    }
    // The project node is the fallback selection when SelectInitialNode finds nothing better.
    m_tree->setCurrentItem(top);
    top->setExpanded(true);
}

void CPropBkFolderSelList::SelectInitialNode() {
    QTreeWidgetItem* top = m_tree->topLevelItem(0);
    if (!top || !m_root)
        return;
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem* rootNode = top->child(i);
        if (ObjectOf(rootNode) != m_root)
            continue;
        // The root is selected first, so it stays selected when no folder was given or the folder
        // is not among its nodes.
        m_tree->setCurrentItem(rootNode);
        rootNode->setExpanded(true);
        for (int f = 0; m_folder && f < rootNode->childCount(); ++f)
            if (ObjectOf(rootNode->child(f)) == m_folder)
                m_tree->setCurrentItem(rootNode->child(f));
        return;
    }
}

void CPropBkFolderSelList::OnGoTo() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!m_editor || !node)
        return;
    // The kind goes along because the object is an untyped pointer; for the project node it is
    // null.
    m_editor->SelectNode(KindOf(node), ObjectOf(node));
    OnCloseList();
}

void CPropBkFolderSelList::OnDeleteRootFolder() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!m_editor || !node)
        return;
    const int kind = KindOf(node);
    if (kind == CBkFolderEditorHost::kProjectNode) {
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Project can't be delete"),
                           QMessageBox::Ok, this);
        return;
    }
    // Only a root is asked about; a folder entry goes without a question. Any answer but Yes,
    // including No and Cancel, leaves everything as it was.
    if (kind == CBkFolderEditorHost::kRootNode &&
        gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Do you want delete root folder [%1]?").arg(node->text(0)),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this) != QMessageBox::Yes)
        return;
    // The editor goes first and may refuse, in which case the node stays. Once it has agreed, the
    // stored object must not be used again; the code below needs only the node and the kind copied
    // earlier.
    if (!m_editor->RemoveRootNode(kind, ObjectOf(node)))
        return;
    // Deleting the item also takes it out of the tree, together with the folder nodes under a
    // root.
    delete node;
    if (kind == CBkFolderEditorHost::kRootNode)
        RenumberRoots();
}

// Numbers follow the position in the tree. When the second of three roots is removed, the node
// that read "Root folder 3" is now at index 1 and becomes "Root folder 2".
void CPropBkFolderSelList::RenumberRoots() {
    QTreeWidgetItem* top = m_tree->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i)
        top->child(i)->setText(0, RootText(i + 1));
}

void CPropBkFolderSelList::OnCloseList() {
    if (m_host)
        m_host->done(QDialog::Accepted);
}

// Returning true keeps the key from the tree and the dialog. Otherwise Escape could reject the
// dialog and Enter could also press its default button. Other keys, such as the arrows, go on to
// the tree.
bool CPropBkFolderSelList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnGoTo();
            return true;
        case Qt::Key_Delete:
            OnDeleteRootFolder();
            return true;
        case Qt::Key_Escape:
            OnCloseList();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
