#pragma once
// Pictures of a first restore on the desktop, for scripts/screenshots.sh: the monitor's "Restaurar
// desde Disco" on a project whose archives lie in the backup folder, step by step as a person meets
// it (the question, the restore window with the archive chosen, the box at its end).

#include <functional>
#include <string>

class CZkBkMonitorDlg;
class QWidget;

namespace screenshots {

// Selects `project` in the monitor, restores it from `archive` into the folder `into`, and hands
// the question, the restore window and its end box to `shoot` with their names ("restore-question",
// "restore-project", "restore-end"). False when a step did not come within two minutes (whatever
// stood open is closed then) or a picture was not written.
bool ShootFirstRestore(CZkBkMonitorDlg* monitor, const std::string& project, const std::string& archive,
                       const std::string& into, const std::function<bool(QWidget*, const char*)>& shoot);

}  // namespace screenshots
