#include "editor/wizard/CBkWizPropFileAttr.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropFileAttr::CBkWizPropFileAttr(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Elegir Reglas de selección predeterminadas y Nivel de Compresión"), parent) {
}

void CBkWizPropFileAttr::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
