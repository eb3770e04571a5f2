#include "editor/wizard/CBkWizPropFldLoc.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropFldLoc::CBkWizPropFldLoc(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Carpetas para Respaldar"), parent) {
    SetTitle(QStringLiteral("Seleccionar Carpetas para Respaldar (Backup)"));
}

void CBkWizPropFldLoc::OnSetActive() {
    Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT);
}

int CBkWizPropFldLoc::OnWizardBack() { return CBkProjectWizard::kPageFldType; }
