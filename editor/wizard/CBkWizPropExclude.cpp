#include "editor/wizard/CBkWizPropExclude.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropExclude::CBkWizPropExclude(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Archivos que se excluirán"), parent) {
    SetTitle(QStringLiteral("Seleccionar Archivos a Excluir"));
}

void CBkWizPropExclude::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
