/*
 * Wraps the folders list in a resizable dialog that remembers its place and size. The constructor
 * connects the list to the editor and the starting node, restores the window and then fills the
 * tree; done stores the placement again.
 */
#include "editor/folders/CFoldersLstDlg.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/folders/CPropBkFolderSelList.h"
#include "gui/widgets/WindowLayout.h"

CFoldersLstDlg::CFoldersLstDlg(CBkFolderEditorHost* editor, CBkRootItem* root, CBkFolderItem* folder, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Carpetas Sincronizadas"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);
    m_list = new CPropBkFolderSelList(this);
    m_list->SetHost(this);
    m_list->SetEditor(editor);
    m_list->SetInitial(root, folder);
    m_list->CloseButton()->show();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setMinimumSize(kMinWidth, kMinHeight);
    if (!gui::RestoreWindowPlacement(this, gui::GetAppSettings(), kLayoutSection, std::nullopt,
                                     QSize(kMinWidth, kMinHeight)))
        gui::PlaceDialog(this, parent ? parent->window() : nullptr);
    // The order matters: the starting node can be selected only once the tree holds its nodes.
    m_list->FillTree();
    m_list->SelectInitialNode();
}

// Escape also comes through here, by way of reject, so its placement is kept too. A minimized
// window leaves the stored placement as it was.
void CFoldersLstDlg::done(int result) {
    if (!isMinimized())
        gui::SaveWindowPlacement(this, gui::GetAppSettings(), kLayoutSection);
    QDialog::done(result);
}
