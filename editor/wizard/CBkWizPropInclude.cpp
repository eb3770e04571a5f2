#include "editor/wizard/CBkWizPropInclude.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropInclude::CBkWizPropInclude(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seleccionar Archivos que se incluirán"), parent) {
    SetTitle(QStringLiteral("Seleccionar tipos de archivos"));
}

void CBkWizPropInclude::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }
