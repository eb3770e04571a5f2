#pragma once
// What the folder-type handlers' pages share: the handler's id and page index, its place in the
// sheet, and the routing of its page (Next to the summary page, Back to the template page).
// Window thread only.

#include "editor/wizard/CBkWizPage.h"
#include "editor/wizard/IBkFolderType.h"

class CBkWizFolderTypePage : public CBkWizPage, public IBkFolderType {
    Q_OBJECT
public:
    CBkWizFolderTypePage(int dialogId, const QString& caption, QWidget* parent = nullptr);

    int GetId() const override { return m_id; }
    void SetId(int id) override { m_id = id; }
    void AddToSheet(CBkProjectWizard* sheet) override;
    int GetLastPageIndex() const override { return m_pageIndex; }
    int GetFirstPageIndex() const override { return m_pageIndex; }

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    int m_id = -1;
    int m_pageIndex = -1;
};
