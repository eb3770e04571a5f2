#include "editor/wizard/CBkWizPropScheduleSel.h"

#include "editor/wizard/CBkProjectWizard.h"

CBkWizPropScheduleSel::CBkWizPropScheduleSel(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Tarea Programada"), parent) {
}

void CBkWizPropScheduleSel::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropScheduleSel::OnWizardNext() {
    return ScheduleEnabled() ? kDefault : CBkProjectWizard::kPageSetPwd;
}

bool CBkWizPropScheduleSel::ScheduleEnabled() const { return true; }

bool CBkWizPropScheduleSel::FullOnly() const { return false; }
