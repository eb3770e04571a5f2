#include "editor/wizard/CBkWizPropActions.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropActions::CBkWizPropActions(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Acciones"), parent) {
}

void CBkWizPropActions::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
