#include "editor/wizard/CBkWizPropFinal.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropFinal::CBkWizPropFinal(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Último Paso"), parent) {
}

void CBkWizPropFinal::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_FINISH); }

std::string CBkWizPropFinal::Description() const { return {}; }

bool CBkWizPropFinal::EditAfter() const { return false; }

bool CBkWizPropFinal::StartNow() const { return true; }
