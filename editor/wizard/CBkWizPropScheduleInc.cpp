/*
 * Sets up the shared time page for the project's own backup type and retitles it when shown.
 */
#include "editor/wizard/CBkWizPropScheduleInc.h"

#include "common/FormatText.h"
#include "editor/wizard/CBkProjectWizard.h"

namespace {

// Indexed from Monday at 0, so the false at 5 is Saturday.
constexpr bool kAllButSaturday[7] = {true, true, true, true, true, false, true};

}  // namespace

CBkWizPropScheduleInc::CBkWizPropScheduleInc(QWidget* parent)
    : CBkWizScheduleTimePage(kDialogId, QStringLiteral("Tarea Programada - Tiempo de Backup Incremental"),
                             QStringLiteral("Cuándo Ejecutar"), kAllButSaturday, projects::ScheduleBackup::ProjectType,
                             parent) {}

// The title is built on activation rather than in the constructor, so it follows the type the
// project has by then.
void CBkWizPropScheduleInc::OnSetActive() {
    CBkWizScheduleTimePage::OnSetActive();
    SetTitle(QString::fromStdString(
        common::FormatText("Programa Tarea - %s backup time", editor::ScheduleBackupName(Project()))));
}
