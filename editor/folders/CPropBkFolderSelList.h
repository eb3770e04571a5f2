#pragma once
// The folders list: the project, its root folders and, under each root, the folders that have an
// entry of their own, as a tree in the pictures of the editor's tree, with the include method marked
// on each. "Ir a" selects the node in the project editor and closes; "Borrar" removes a root (after
// a question) or a folder entry through the editor, and renumbers the roots. The list changes
// nothing itself. Window thread only.

#include <QWidget>

#include "editor/window/ProjectTreeImages.h"

class CBkFolderEditorHost;
class CBkFolderItem;
class CBkRootItem;
class QDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CPropBkFolderSelList : public QWidget {
    Q_OBJECT
public:
    enum Control { kTree = 1147, kDelete = 1138, kGoTo = 1139, kClose = 1137 };

    explicit CPropBkFolderSelList(QWidget* parent = nullptr);

    // The dialog that hosts the list (closed by "Cerrar" and "Ir a"), the editor, and the root and
    // folder entry to select first (may be null).
    void SetHost(QDialog* host) { m_host = host; }
    void SetEditor(CBkFolderEditorHost* editor) { m_editor = editor; }
    void SetInitial(CBkRootItem* root, CBkFolderItem* folder) {
        m_root = root;
        m_folder = folder;
    }

    void FillTree();
    void SelectInitialNode();
    void OnGoTo();
    void OnDeleteRootFolder();
    void OnCloseList();

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* CloseButton() const { return m_close; }
    QPushButton* GoToButton() const { return m_goTo; }
    QPushButton* DeleteButton() const { return m_delete; }

    // Node records: the kind (CBkFolderEditorHost::NodeKind) and the object.
    static int KindOf(const QTreeWidgetItem* node);
    static void* ObjectOf(const QTreeWidgetItem* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RenumberRoots();
    QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& text, int kind, void* object, int method);

    QDialog* m_host = nullptr;
    CBkFolderEditorHost* m_editor = nullptr;
    CBkRootItem* m_root = nullptr;
    CBkFolderItem* m_folder = nullptr;
    QTreeWidget* m_tree;
    QPushButton* m_delete;
    QPushButton* m_goTo;
    QPushButton* m_close;
    ProjectTreeImages m_images;
};
