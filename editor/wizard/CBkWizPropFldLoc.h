#pragma once
// The folder page: the root folders of the current folder pass, added, edited and deleted with the
// add-folder dialog. The folder each "Agregar" offers first comes from the template of the pass
// (or the documents folder) when the pass's template row differs from the last one prepared, and
// is the folder last entered otherwise. A folder that is a root of the project already, or is
// listed in the pass already, is refused. Window thread only.

#include <string>

#include "editor/wizard/CBkWizPage.h"
#include "gui/widgets/CToolTipMap.h"

class CImageButtonWithStyle;
class QTreeWidget;
struct CBkWizPass;
class QTreeWidgetItem;

class CBkWizPropFldLoc : public CBkWizPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 291;
    enum Control { kList = 1304, kAdd = 1099, kEdit = 1098, kDelete = 1097 };

    // `pass` is the wizard's folder pass, whose folders the page edits.
    explicit CBkWizPropFldLoc(CBkWizPass& pass, QWidget* parent = nullptr);

    void OnSetActive() override;
    int OnWizardBack() override;

    // "Agregar", "Editar" (also a double click on a row) and "Eliminar".
    void OnAdd();
    void OnEdit();
    void OnDelete();

    QTreeWidget* List() const { return m_list; }
    // The folder the next "Agregar" offers.
    const std::string& DefaultFolder() const { return m_strDefaultFolder; }

protected:
    bool event(QEvent* event) override;

private:
    void Prepare(int typeId);
    void FillList();
    void SetRow(QTreeWidgetItem* row, const std::string& path, bool subFolders);
    void UpdateButtons();
    // False, telling the user over `asking` (the folder dialog, which then stays open with what
    // was typed), when `path` is a root of the project already or a folder of the pass other than
    // the one at `editedIndex`, or cannot be a root (projects::CheckRootFolder). A folder that does
    // not exist or cannot be read now is taken with a warning.
    bool CheckNotTwice(const std::string& path, int editedIndex, bool subFolders, QWidget* asking);
    // "Desea ELIMINAR la carpeta", saying that only the list's entry goes; true on "Yes".
    bool AskDelete(const std::string& path);

    CBkWizPass& m_pass;
    std::string m_strDefaultFolder;
    int m_nPreparedId = -1;
    QTreeWidget* m_list;
    CImageButtonWithStyle* m_add;
    CImageButtonWithStyle* m_edit;
    CImageButtonWithStyle* m_delete;
    CToolTipMap m_toolTips;
};
