/*
 * Turns the restore window's exit code into 1 or 2 and fetches its touched groups before the
 * window is destroyed.
 */
#include "restore/diskwindow/OpenDiskRead.h"

#include "restore/diskwindow/CZkBkDiskRead.h"

namespace restore {

DiskReadOutcome OpenDiskRead(const DiskReadRequest& request, QWidget* parent) {
    CZkBkDiskRead window(request, parent);
    DiskReadOutcome outcome;
    outcome.result = window.exec() == 1 ? 1 : 2;
    outcome.touchedGroups = window.TouchedGroups();
    return outcome;
}

}  // namespace restore
