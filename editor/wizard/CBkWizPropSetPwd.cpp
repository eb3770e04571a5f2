#include "editor/wizard/CBkWizPropSetPwd.h"

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"

CBkWizPropSetPwd::CBkWizPropSetPwd(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Seguridad"), parent) {
}

void CBkWizPropSetPwd::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropSetPwd::OnWizardBack() {
    // Back skips the time pages the schedule choice left out.
    CBkProjectWizard* sheet = Sheet();
    if (!sheet->m_pageScheduleSel->ScheduleEnabled())
        return CBkProjectWizard::kPageScheduleSel;
    if (sheet->m_pageScheduleSel->FullOnly())
        return CBkProjectWizard::kPageSchedule;
    return CBkProjectWizard::kPageScheduleInc;
}
