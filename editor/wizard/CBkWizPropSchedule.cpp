#include "editor/wizard/CBkWizPropSchedule.h"

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropScheduleSel.h"

namespace {

constexpr bool kSaturday[7] = {false, false, false, false, false, true, false};

}  // namespace

CBkWizPropSchedule::CBkWizPropSchedule(QWidget* parent)
    : CBkWizScheduleTimePage(kDialogId, QStringLiteral("Tarea Programada - Tiempo de Backup Completo"),
                             QStringLiteral("Cuándo ejecutar"), kSaturday, projects::ScheduleBackup::Full, parent) {}

int CBkWizPropSchedule::NextPage() const {
    return Sheet()->m_pageScheduleSel->FullOnly() ? CBkProjectWizard::kPageSetPwd : kDefault;
}
