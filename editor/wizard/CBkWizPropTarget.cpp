#include "editor/wizard/CBkWizPropTarget.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropTarget::CBkWizPropTarget(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Unidad de Destino (carpeta)"), parent) {
}

void CBkWizPropTarget::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
