#pragma once
// Opens the restore window (`CZkBkDiskRead`) modally and returns once it has closed. What it
// restores follows from the request: an archive of the program's backup folder (mode 0, the
// archive manager's archive items), one project's archives from a removable drive or another folder
// (mode 1, a project group given), or any project's (mode 2, neither given). Modes 1 and 2 open the
// file dialog for the archive at once; cancelling it closes the window.
//
// Window thread only. The caller holds no lock of the model while the window is open (the window
// runs its own loop); it takes what it needs under the project list's lock, releases it, then calls.

#include <memory>
#include <vector>

#include "engine/program/ProgramServices.h"

class CBkArchiveIndex;
class CBkArchiveRecord;
class CBkProjectArchives;
class CBkProjectManager;
class CLogFile;
class CZkBkConfig;
class QWidget;

namespace restore {

struct DiskReadRequest {
    // The running projects (a restored project is held and reloaded), the program's archives and
    // backup folder, the configured drives (none: the target's drive as it is), and the log where a
    // restore that would not stop is noted (none: standard error).
    engine::ProgramServices services;
    std::shared_ptr<CBkArchiveRecord> archive;  // mode 0: the archive to restore
    std::shared_ptr<CBkProjectArchives> group;  // mode 1: the project whose archives to restore
};

struct DiskReadOutcome {
    // 1 after a restore that reached its end; 2 after one that failed, or when the window was
    // closed (or the first choice of an archive cancelled).
    int result = 2;
    // The project groups the window's restores used, each once (the archive manager refreshes them).
    std::vector<std::shared_ptr<CBkProjectArchives>> touchedGroups;
};

DiskReadOutcome OpenDiskRead(const DiskReadRequest& request, QWidget* parent);

}  // namespace restore
