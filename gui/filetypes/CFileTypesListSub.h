#pragma once
// Shows and edits one file-type list of a project template: the types to include (with the
// template's inclusion method and its sub-folder flag, and a "Condition" column of each type's
// options) or the types to exclude. Add, edit and delete go through CFileTypeEditDialog; every
// change is told by Changed(). The owner points the editor at a list, sets the two values and calls
// FillList; it reads the values back after ReadControls. Window thread only.

#include <string>

#include <QWidget>

#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "projects/filetypes/CBkFileTypeList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class CFileTypesListSub : public QWidget {
    Q_OBJECT
public:
    enum Control {
        kList = 1045,
        kAdd = 1046,
        kEdit = 1047,
        kDelete = 1048,
        kSubFolders = 1125,
        kInclusionMode = 1030,
        kInclusionModeLabel = 1268,
    };

    CFileTypesListSub(bool includeMode, QWidget* parent = nullptr);

    // The list shown and edited (not owned); null shows nothing.
    void SetList(CBkFileTypeList* list) { m_list = list; }
    CBkFileTypeList* List() const { return m_list; }
    bool IncludeMode() const { return m_includeMode; }
    // Shows the two values and the list, the first row selected.
    void FillList();
    // Takes the controls back into the two values.
    void ReadControls();

    void OnAdd();
    void OnEdit();
    void OnDelete();

    QTreeWidget* ListView() const { return m_listView; }

    int m_subFolders = 0;       // "Incluir Sub Carpetas"
    int m_inclusionMode = -1;   // index of "Seleccionar por extensión", "Todos"

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SelectedRow() const;
    void SetRow(int row, const CBkFileType& item);
    void InsertRow(int row, const CBkFileType& item);
    void FocusRow(int row);
    // An empty description is taken from the desktop's registered type of the mask's extension.
    static void FillDescription(CBkFileType& item);

    bool m_includeMode;
    CBkFileTypeList* m_list = nullptr;
    QTreeWidget* m_listView;
    QCheckBox* m_chkSubFolders;
    QComboBox* m_cmbInclusion;
    QLabel* m_lblInclusion;
    CBkImageList m_images{16};
    CBkFileIcons m_icons;
};

namespace gui {

// The "Condition" letters of an include type's word: D by date, N newer only, C by content,
// O open files, H hidden files.
std::string ConditionLetters(int32_t flags);

}  // namespace gui
