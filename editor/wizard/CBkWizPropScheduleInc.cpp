#include "editor/wizard/CBkWizPropScheduleInc.h"

#include "editor/wizard/CBkProjectWizard.h"
#include "projects/project/CBkScheduleItem.h"

CBkWizPropScheduleInc::CBkWizPropScheduleInc(QWidget* parent) : CBkWizPage(kDialogId, QStringLiteral("Tarea Programada - Tiempo de Backup Incremental"), parent) {
}

void CBkWizPropScheduleInc::OnSetActive() { Sheet()->SetWizardButtons(CBkProjectWizard::PSWIZB_BACK | CBkProjectWizard::PSWIZB_NEXT); }

void CBkWizPropScheduleInc::FillScheduleItem(CBkScheduleItem& item) const {
    item.Time = platform::Time::Now();
    item.Kind = projects::ScheduleKind::Weekly;
    item.Day = 0x5F;
    item.BackupType = projects::ScheduleBackup::ProjectType;
    item.Enabled = true;
}
