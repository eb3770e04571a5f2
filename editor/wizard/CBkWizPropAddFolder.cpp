#include "editor/wizard/CBkWizPropAddFolder.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropAddFolder::CBkWizPropAddFolder(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Agregar otras Carpetas"), parent) {
}

void CBkWizPropAddFolder::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_NEXT); }
