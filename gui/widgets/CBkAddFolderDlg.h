#pragma once
// "Agregar carpeta": one folder typed or browsed, with "Incluir Sub-Carpetas". The new-project
// wizard's folder page adds (mode 5) and edits (mode 6) its folders with it, and the restore's
// root-folder list edits a root's location with it (mode 2, without the sub-folder box). Window
// thread only.

#include <functional>
#include <string>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class CImageButtonWithStyle;

class CBkAddFolderDlg : public QDialog {
    Q_OBJECT
public:
    enum Control { kPath = 1305, kBrowse = 1025, kSubFolders = 1306 };
    // Mode bits: the add caption (else the edit caption), and the sub-folder box shown (else hidden
    // and off). The three modes the program uses are named.
    static constexpr unsigned kAdd = 0x1;
    static constexpr unsigned kShowSubFolders = 0x4;
    static constexpr unsigned kWizardAdd = kAdd | kShowSubFolders;  // 5
    static constexpr unsigned kWizardEdit = 0x2 | kShowSubFolders;  // 6
    static constexpr unsigned kRootEdit = 0x2;                      // 2

    // Checks a folder when OK is pressed; false (after saying why, over `owner`) keeps the dialog
    // open with what was typed.
    using FolderCheck = std::function<bool(const std::string& path, bool subFolders, QWidget* owner)>;

    CBkAddFolderDlg(unsigned mode, const std::string& path, bool subFolders, QWidget* owner,
                    FolderCheck check = {});

    // After OK: the folder typed, without leading and trailing blanks, and the box (also when hidden).
    const std::string& Path() const { return m_path; }
    bool SubFolders() const { return m_subFolders; }

    QLineEdit* PathEdit() const { return m_edit; }
    QCheckBox* SubFolderBox() const { return m_check; }
    // "Explorar": the folder picker, starting at the typed folder; a chosen folder replaces it.
    void Browse();

    void accept() override;

private:
    FolderCheck m_folderCheck;
    std::string m_path;
    bool m_subFolders;
    QLineEdit* m_edit;
    CImageButtonWithStyle* m_browse;
    QCheckBox* m_check;
};
