#pragma once
// "Carpetas Sincronizadas": the resizable dialog that holds the folders list
// (CPropBkFolderSelList) for the project editor; its place and size are kept under "FoldersLstDlg".
// Modal; window thread only.

#include <QDialog>

class CBkFolderEditorHost;
class CBkFolderItem;
class CBkRootItem;
class CPropBkFolderSelList;

class CFoldersLstDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 270;
    static constexpr int kMinHeight = 167;
    static constexpr const char* kLayoutSection = "FoldersLstDlg";

    // The editor (not owned) and the root and folder entry of its selected node (either may be null).
    CFoldersLstDlg(CBkFolderEditorHost* editor, CBkRootItem* root, CBkFolderItem* folder, QWidget* parent = nullptr);

    CPropBkFolderSelList* List() const { return m_list; }

    void done(int result) override;
    // Escape closes the list as "Cerrar" does.
    void reject() override { done(QDialog::Accepted); }

private:
    CPropBkFolderSelList* m_list;
};
