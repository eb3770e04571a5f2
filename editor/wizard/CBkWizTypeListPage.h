#pragma once
// What the wizard's include and exclude pages share: the list of file types that the roots of the
// current folder pass will include or exclude. For a template row of the template page the list
// shows the template's types (or its group's), each with a tick box; for the custom row it shows
// the pass's custom list, which the page's add, edit and delete buttons change. The list is
// filled again only when the template page's row changed, so a second pass with the same row finds
// the ticks of the first. Window thread only.

#include <string>

#include "editor/wizard/CBkWizPage.h"
#include "gui/icons/CBkFileIcons.h"
#include "gui/icons/CBkImageList.h"
#include "gui/widgets/CCheckListCtrl.h"
#include "gui/widgets/CToolTipMap.h"

class CBkFileTypeList;
class CBkFolderItem;
class CImageButtonWithStyle;
class QHBoxLayout;
class QLabel;
class QPushButton;
struct CBkFileType;
struct CBkWizPass;

class CBkWizTypeListPage : public CBkWizPage {
    Q_OBJECT
public:
    enum Control {
        kLabel = 1153,
        kSelectAll = 1155,
        kClear = 1156,
        kAdd = 1099,
        kEdit = 1098,
        kDelete = 1097,
        kList = 1267,
    };

    bool IsInclude() const { return m_include; }
    // Fills the list for a row of the template page (the pass's m_nTypeId); nothing when the list
    // was last filled for that row.
    void FillForTypeId(int typeId);
    // A new root's include (or, on the exclude page, exclude) list, as the page's list stands:
    // the custom list in a custom pass, else the types of the ticked rows.
    void FillRootTypes(CBkFolderItem& folder);
    int PreparedId() const { return m_nPreparedId; }

    // Custom mode only; in template mode they do nothing.
    void OnAdd();
    void OnEdit();
    void OnDelete();

    CCheckListCtrl* List() const { return m_list; }
    QLabel* Label() const { return m_label; }

protected:
    // `pass` is the wizard's folder pass: its mode and row, and the custom list the page edits.
    CBkWizTypeListPage(CBkWizPass& pass, bool include, int dialogId, const QString& caption, const QString& title,
                       QWidget* parent);

    // The buttons of the sheet after a change of the list; the include page's depend on it.
    virtual void UpdateButtons() {}
    // Whether the list counts: when it does not ("Todos" on the include page), the list and its
    // buttons are greyed, so that no ticked type looks as if it still chose the files.
    void SetListInForce(bool inForce);
    bool IsCustomMode() const;
    CBkWizPass& Pass() const { return m_pass; }
    // The row above the list where the include page puts its method combo.
    QHBoxLayout* TopRow() const { return m_topRow; }

    bool event(QEvent* event) override;

private:
    // The page's ICheckListListener: the label shows the count of ticks, then the buttons follow.
    class SelectionCounter : public ICheckListListener {
    public:
        explicit SelectionCounter(CBkWizTypeListPage& page) : m_page(page) {}
        void OnCheckChanged() override;

    private:
        CBkWizTypeListPage& m_page;
    };

    CBkFileTypeList& CustomList() const;
    void FillFromTemplate(int typeId);
    void FillCustomRows();
    void InsertRow(int index, const CBkFileType& type, const std::string& iconName);
    void ShowRow(QTreeWidgetItem* row, const CBkFileType& type, const std::string& iconName);
    void SelectRow(int row);
    int SelectedRow() const;
    // An empty description is taken from the registered type of the mask's extension.
    static void FillDescription(CBkFileType& type);

    CBkWizPass& m_pass;
    bool m_include;
    int m_nPreparedId = -1;
    SelectionCounter m_SelectionCounter{*this};
    QHBoxLayout* m_topRow;
    QLabel* m_label;
    QPushButton* m_selectAll;
    QPushButton* m_clear;
    CImageButtonWithStyle* m_add;
    CImageButtonWithStyle* m_edit;
    CImageButtonWithStyle* m_delete;
    CCheckListCtrl* m_list;
    CToolTipMap m_tips;
    CBkImageList m_images{16};
    CBkFileIcons m_icons;
};
