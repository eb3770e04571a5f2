#include "editor/wizard/CBkWizFolderTypePage.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizFolderTypePage::CBkWizFolderTypePage(int dialogId, const QString& caption, QWidget* parent)
    : CBkWizPage(dialogId, caption, parent) {}

void CBkWizFolderTypePage::AddToSheet(CBkProjectWizard* sheet) {
    m_pageIndex = sheet->GetPageCount();
    sheet->AddPage(this);
}

void CBkWizFolderTypePage::OnSetActive() {
    Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

int CBkWizFolderTypePage::OnWizardNext() { return CBkProjectWizard::kPageFldSum; }

int CBkWizFolderTypePage::OnWizardBack() { return CBkProjectWizard::kPageFldType; }
