#include "editor/wizard/CBkWizPropFldSum.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropFldSum::CBkWizPropFldSum(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Agregar Nueva Carpeta - Resumen"), parent) {
}

void CBkWizPropFldSum::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropFldSum::OnWizardNext() {
    Sheet()->m_lstFolders.clear();
    return kDefault;
}

int CBkWizPropFldSum::OnWizardBack() {
    // After a handler's pass, Back returns to the handler's page.
    CBkProjectWizard* sheet = Sheet();
    if (sheet->m_nWizMode == CBkProjectWizard::kModeFolderType && sheet->m_pFolderType)
        return sheet->m_pFolderType->GetLastPageIndex();
    return CBkProjectWizard::kPageExclude;
}
