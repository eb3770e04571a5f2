#include "editor/wizard/CBkWizPropFldType.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropFldType::CBkWizPropFldType(QWidget* parent)
    : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Plantilla de Backup"), parent) {}

void CBkWizPropFldType::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropFldType::OnWizardNext() {
    Sheet()->m_nWizMode = CBkProjectWizard::kModeCustom;
    Sheet()->m_iIncludeMethod = 1;
    return CBkProjectWizard::kPageFldLoc;
}
