#pragma once
// What the windows use of the program's services: the project manager, the archive index, the main
// configuration, the backup log and the error counter. One handle, passed to every window that
// needs them, instead of each window's own list of the same pointers. Made on the program core it
// is a live view: a window asks the core each time, so it sees what the core holds then (no manager
// once the runs were stopped at shut-down). A window's test, or a tool without a core, makes one of
// its own parts; any part may be null (the window then goes without it).

#include <memory>

#include "engine/program/ProgramCore.h"

class CBkArchiveIndex;
class CBkProjectManager;
class CLogFile;
class CZkBkConfig;
class CZkErrorCounter;

namespace engine {

class ProgramServices {
public:
    struct Parts {
        CBkProjectManager* manager = nullptr;
        CBkArchiveIndex* archiveIndex = nullptr;
        CZkBkConfig* config = nullptr;
        CLogFile* log = nullptr;
        CZkErrorCounter* errorCounter = nullptr;
    };

    // None of the services.
    ProgramServices() = default;
    explicit ProgramServices(ProgramCore& core) : m_core(&core) {}
    explicit ProgramServices(const Parts& parts) : m_parts(parts) {}

    CBkProjectManager* ProjectManager() const { return m_core ? m_core->ProjectManager() : m_parts.manager; }
    CBkArchiveIndex* ArchiveIndex() const { return m_core ? m_core->ArchiveIndex() : m_parts.archiveIndex; }
    // The index for a holder that may outlive the window (an archive window's job): the core's is
    // shared with it; a part is its maker's, who keeps it as long as the windows made with it.
    std::shared_ptr<CBkArchiveIndex> SharedArchiveIndex() const {
        if (m_core) return m_core->SharedArchiveIndex();
        return std::shared_ptr<CBkArchiveIndex>(std::shared_ptr<void>(), m_parts.archiveIndex);
    }
    CZkBkConfig* Config() const { return m_core ? m_core->Config() : m_parts.config; }
    // The program's log: what a window could not tell the person (a restore left to end).
    CLogFile* BackupLog() const { return m_core ? &m_core->BackupLog() : m_parts.log; }
    CZkErrorCounter* ErrorCounter() const { return m_core ? &m_core->ErrorCounter() : m_parts.errorCounter; }
    // A restore worker started over these services: the program's exit stops it with the runs and
    // keeps what it uses while it works (see ProgramCore::TrackRestore). Parts have no exit of their
    // own: their maker keeps them until its workers end.
    void TrackRestore(const platform::ThreadHandle& restore) const {
        if (m_core) m_core->TrackRestore(restore);
    }

private:
    ProgramCore* m_core = nullptr;
    Parts m_parts;
};

}  // namespace engine
