#pragma once
// The program-wide objects below the windows: the main configuration, the two logs, the error
// counter, the archive index and the project manager with the starter of its runs. The main window
// owns one and brings it up and down around its own window work; a program without windows (the
// backup bench, a test driver) does the same steps in the same order, so that its runs see the
// program's home exactly as the program's runs do.
//
// Start-up, in order: OpenHome, OpenLogs, StartProjects. The caller may do its own work between the
// steps (the main window reads the backup log's time after OpenHome, before the log is written).
// Shut-down: StopRuns (it may wait long: the main window calls it off its own thread), then Close.
// The runs get one bounded wait: a run that has not ended by then still uses the project manager,
// the configuration and the logs, so nothing of that is destroyed under it; Close then ends the
// process at once (after closing the logs, which name the runs that did not stop). A restore worker
// uses the manager and the archive index alike: the program knows each one from its start
// (TrackRestore), and one still working at the exit is a run left; so is an archive window's job
// (engine::TrackWindowJob), which the windows list themselves.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/Thread.h"

class CBkArchiveIndex;
class CBkProjectManager;
class CBkRunStarter;
class CZkBkConfig;

namespace engine {

class ProgramCore {
public:
    ProgramCore();
    ~ProgramCore();
    ProgramCore(const ProgramCore&) = delete;
    ProgramCore& operator=(const ProgramCore&) = delete;

    // The program's home folder made or opened as a private folder, the password scramble table
    // loaded, the configuration read (saved with its defaults when there was none), the work
    // folders (the projects', the backup folder, the plug-ins', the disc images') made or opened
    // as private folders. A home that cannot be used, or a work folder that is a link or another
    // user's, is a failure that ends the start (PrivateFolderRefusedText words it): nothing is
    // read or written through it. A scramble table that cannot be loaded is written to standard
    // error (the logs are not open yet), a work folder that cannot be made is logged by
    // StartProjects; the start goes on.
    platform::Status OpenHome(const std::string& home);
    // The logs and the error counter opened with their start lines (`programPath` and `osVersion`
    // are the program's own lines), a configuration that could not be read logged, the archive
    // index loaded, and the temporary files that killed saves left behind removed.
    void OpenLogs(const std::string& programPath, const std::string& osVersion);
    // The project manager made on the starter (the engine's when null), the projects loaded, the
    // snapshots that killed runs left in the volumes of the roots that read open files deleted, the
    // work folders made, the run states read.
    void StartProjects(std::unique_ptr<CBkRunStarter> starter = nullptr);
    // A restore worker started over the manager and the index: StopRuns stops it with the runs.
    // Any thread may call it.
    void TrackRestore(const platform::ThreadHandle& restore);
    // Asks every run, restore and archive window's job to stop and waits for them together, at
    // most `bound` (no longer than an earlier stop request allowed); then the manager goes. False
    // when one of them did not end: the manager and what they use are kept for them, and Close
    // ends the process.
    bool StopRuns(std::chrono::milliseconds bound);
    // The starter, the archive index and the configuration go, the logs are closed with their end
    // lines (the index lives on while a job left running holds it: see SharedArchiveIndex). Runs
    // once; the destructor calls it. When StopRuns left runs working, the process ends here with
    // kExitRunsLeft, without running any destructor.
    void Close();

    // The logs closed with their end lines, and nothing destroyed: for a process that ends at once
    // afterwards (platform::EndProcessNow), its windows and their threads left as they are.
    void CloseLogsForExit() { CloseLogs(); }

    static constexpr int kExitRunsLeft = 1;

    // "<home>/<name>".
    std::string ProgramPath(const std::string& name) const { return m_home + name; }
    // The home as OpenHome opened and checked it: what the program writes in it after the start goes
    // through it (the logs, the configuration, the windows' places). None before OpenHome.
    const platform::HeldFolder& HomeFolder() const { return m_homeFolder; }
    // True when the backup log did not exist when OpenHome ran: the program's first start.
    bool IsFirstStart() const { return m_firstStart; }

    CZkBkConfig* Config() const { return m_config.get(); }
    CLogFile& BackupLog() { return m_logBackup; }
    CLogFile& ConfigLog() { return m_logConfig; }
    CZkErrorCounter& ErrorCounter() { return m_errorCounter; }
    CBkArchiveIndex* ArchiveIndex() const { return m_archiveIndex.get(); }
    // The index for a holder that may outlive the core: a job of an archive window left running.
    std::shared_ptr<CBkArchiveIndex> SharedArchiveIndex() const { return m_archiveIndex; }
    CBkProjectManager* ProjectManager() const { return m_projectManager.get(); }

private:
    void RemoveStaleSnapshots();
    void CloseLogs();
    platform::Status OpenWorkFolders();
    void LogWorkFolderFailures();
    // Waits for the restores still working until `deadline`; true when none is left.
    bool WaitForRestores(std::chrono::steady_clock::time_point deadline);

    std::string m_home;  // with a trailing "/"
    platform::HeldFolder m_homeFolder;     // the home, held from OpenHome
    platform::HeldFolder m_projectsFolder;  // its projects' folder, when it could be made
    bool m_firstStart = false;
    std::vector<std::string> m_workFolderFailures;  // logged once the logs are open
    bool m_logsOpen = false;
    bool m_runsLeft = false;
    std::unique_ptr<CZkBkConfig> m_config;
    CLogFile m_logBackup;
    CLogFile m_logConfig;
    CZkErrorCounter m_errorCounter;
    std::shared_ptr<CBkArchiveIndex> m_archiveIndex;
    std::unique_ptr<CBkRunStarter> m_starter;
    std::unique_ptr<CBkProjectManager> m_projectManager;
    std::mutex m_restoresLock;
    std::vector<platform::ThreadHandle> m_restores;  // those not seen finished yet
};

}  // namespace engine
