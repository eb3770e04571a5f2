/*
 * Supplies the shared time page with the full backup's defaults and picks the page after it.
 */
#include "editor/wizard/CBkWizPropSchedule.h"

#include "editor/wizard/CBkProjectWizard.h"

namespace {

// Monday is index 0, so index 5 is Saturday.
constexpr bool kSaturday[7] = {false, false, false, false, false, true, false};

}  // namespace

CBkWizPropSchedule::CBkWizPropSchedule(const CBkWizPropScheduleSel::Choice& choice, QWidget* parent)
    : CBkWizScheduleTimePage(kDialogId, QStringLiteral("Tarea Programada - Tiempo de Backup Completo"),
                             QStringLiteral("Cuándo ejecutar"), kSaturday, projects::ScheduleBackup::Full, parent),
      m_choice(choice) {}

// Reads the choice by reference, so the answer follows its latest state.
int CBkWizPropSchedule::NextPage() const {
    return m_choice.FullOnly() ? CBkProjectWizard::kPageSetPwd : kDefault;
}
