#pragma once
// The first two tabs of the folder page: the include masks with the include method and "Incluir
// Subcarpetas", and the exclude masks. Both edit the folder entry the folder page has bound, at once
// (only the include-sub-folders check waits for SaveData(true)), and make the folder page mark its
// file list again after every change. New masks come from the task monitor's file-type choosers, a
// mask is changed in the file-type edit dialog. Window thread only.

#include <string>

#include <QPointer>

#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "gui/widgets/CPropBkShape.h"
#include "gui/widgets/CToolTipMap.h"
#include "projects/filetypes/CBkFileTypeList.h"

class CBkFolderItem;
class CImageButtonWithStyle;
class CPropBkFolder;
class QButtonGroup;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

// What the two pages share: the mask list and its three buttons.
class CPropBkMaskPage : public CPropBkShape {
    Q_OBJECT
public:
    enum Control { kAdd = 1099, kEdit = 1098, kDelete = 1097 };

    // The folder page whose bound entry this page edits (not owned).
    void SetOwner(CPropBkFolder* owner) { m_owner = owner; }

    // Rebuilds the rows from the bound entry's list and selects the first.
    void FillMaskList();
    // Asks the chooser for new types (`mask` preset, or empty) and adds those chosen. With
    // `exactName`, `mask` is a file's own name: kept as it is, it matches that name alone, even
    // with "*" or "?" in it. A mask that the stored list cannot hold (";") is refused with a word.
    void AddMask(const std::string& mask, bool exactName = false);
    void EditMask();
    void DeleteMask();

    QTreeWidget* MaskList() const { return m_list; }
    bool IsInclude() const { return m_include; }
    // The description of a mask's type in the registered table ("File 'ext'" when not registered).
    static std::string RegisteredDescription(const std::string& mask);

protected:
    CPropBkMaskPage(bool include, QWidget* parent);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    CPropBkFolder* Owner() const { return m_owner; }
    CBkFolderItem* Entry() const;
    CBkFileTypeList* List() const;
    // The row of the selected mask; -1 without one (or without a bound entry).
    int SelectedIndex() const;
    // Re-marks the owner's file list after a change of the masks.
    void Rematch(unsigned flags) const;

    QTreeWidget* m_list;
    QWidget* m_buttons;

private:
    void ShowRow(QTreeWidgetItem* row, const CBkFileType& type);
    void SelectRow(int row);
    // Inserts a type without the chooser (a whole file name, which the chooser does not take as a type).
    int InsertDirectly(const std::string& mask);

    bool m_include;
    CPropBkFolder* m_owner = nullptr;
    CImageButtonWithStyle* m_add;
    CImageButtonWithStyle* m_edit;
    CImageButtonWithStyle* m_delete;
    CBkImageList m_images{16};
    CBkFileIcons m_icons;
    CToolTipMap m_tips;
};

class CPropBkIncludeMasks : public CPropBkMaskPage {
    Q_OBJECT
public:
    enum Control { kSelected = 1134, kAll = 1135, kDisabled = 1136, kMaskList = 1126, kSubFolders = 1125 };

    explicit CPropBkIncludeMasks(QWidget* parent = nullptr);

    bool SaveData(bool save) override;
    int GetIncludeMethod() const;
    // As if the method's button had been pressed.
    void SetIncludeMethod(int method);
    // Empties the page: no masks, method 0, sub-folders unticked.
    void ClearPage();

    QCheckBox* SubFolders() const { return m_subFolders; }
    QButtonGroup* Methods() const { return m_methods; }

private:
    void ApplyMethod(int method);

    QButtonGroup* m_methods;
    QCheckBox* m_subFolders;
};

class CPropBkExcludeMasks : public CPropBkMaskPage {
    Q_OBJECT
public:
    enum Control { kMaskList = 1128 };

    explicit CPropBkExcludeMasks(QWidget* parent = nullptr);

    bool SaveData(bool save) override;
};

namespace editor {

// The letters of an include type's options word: D (0x02), N (0x04), C (0x08), O (0x20), H (0x40).
std::string OptionLetters(int32_t flags);

}  // namespace editor
