#include "editor/wizard/CBkWizPropSchedule.h"

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"
#include "projects/project/CBkScheduleItem.h"

CBkWizPropSchedule::CBkWizPropSchedule(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Tarea Programada - Tiempo de Backup Completo"), parent) {
}

void CBkWizPropSchedule::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }

int CBkWizPropSchedule::OnWizardNext() {
    return Sheet()->m_pageScheduleSel->FullOnly() ? CBkProjectWizard::kPageSetPwd : kDefault;
}

void CBkWizPropSchedule::FillScheduleItem(CBkScheduleItem& item) const {
    item.Time = platform::Time::Now();
    item.Kind = projects::ScheduleKind::Weekly;
    item.Day = 0x20;
    item.BackupType = projects::ScheduleBackup::Full;
    item.Enabled = true;
}
