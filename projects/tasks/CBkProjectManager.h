#pragma once
// Every project of the installation with its run control, the slots that limit how many
// scheduled backups run at once, and the run-control thread that throttles running backups. The
// main window makes one at start-up, loads the projects, runs the start-up pass over their run
// states and drives it once a second; deleting it stops every run and the thread.
//
// The list of run controls is guarded by one lock that every user waits for, the run-control
// thread included; it is taken before any run control's state mutex. Run controls are shared: a
// project taken out of the list stays valid for whoever still holds its run control (its run, the
// run-control thread, a restore worker), and goes when the last one lets go.
//
// A project is deleted all-or-nothing: its folder is first renamed aside in one step (the project is
// gone from the user's view, or still whole), then deleted; a leftover that could not be deleted is
// removed at the next load.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "projects/project/CBkProjectOwner.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/CBkTaskSlots.h"

class CBkProject;
class CBkRunStarter;
class CZkRunControlThread;

class CBkProjectManager : public CBkProjectOwner {
public:
    // Folders of deleted projects waiting to go begin with this; a project name cannot.
    static constexpr const char* kDeletedPrefix = ".deleted-";

    // Stores the folder without a trailing "/", starts the run-control thread and applies the
    // configuration. Nothing here is owned but the projects; the starter builds the runs (null: no
    // project can start). `held`, when open, is the projects folder held from the program's start:
    // each project's run control opens its folder through it (CBkRunControl).
    CBkProjectManager(const std::string& projectsFolder, CZkBkConfig& config, CLogFile* backupLog, CLogFile* configLog,
                      CZkErrorCounter* errorCounter, CBkArchiveIndex* archiveIndex, CBkRunStarter* starter,
                      platform::HeldFolder held = {});
    // Stops every run (waiting for them together, at most CBkRunControl::kStopTimeout, or only as
    // long as an earlier StopAllRuns allowed), then the run-control thread, then drops the projects.
    ~CBkProjectManager() override;
    CBkProjectManager(const CBkProjectManager&) = delete;
    CBkProjectManager& operator=(const CBkProjectManager&) = delete;

    // Drops the projects and loads one per sub-folder that holds a project.cfg, in name order; a
    // folder whose name is not a valid project name (CBkProject::CheckName) is left out with a
    // warning in the backup log. False when the projects folder does not exist.
    bool LoadAllProjects();
    std::shared_ptr<CBkRunControl> AddProject(std::unique_ptr<CBkProject> project);
    std::shared_ptr<CBkRunControl> FindByProject(const CBkProject* project) const;
    // The name compared exactly (case-sensitive).
    std::shared_ptr<CBkRunControl> FindByName(const std::string& name) const;
    // Removes the project and its folder. False when it is not listed, is running, or its folder
    // cannot be moved aside (GetError says why); the project then stays as it was.
    bool DeleteProject(const CBkProject* project);
    const platform::Error& GetError() const { return m_error; }
    std::vector<std::string> GetProjectNames() const;
    int GetRunningCount() const;
    // Snapshot of the list, in load and creation order (the task monitor's task index).
    std::vector<std::shared_ptr<CBkRunControl>> GetRunControls() const;
    // Calls `visit` for each run control under the list lock.
    void ForEachRunControl(const std::function<void(const std::shared_ptr<CBkRunControl>&)>& visit) const;
    // For readers that must see the list and several run controls unchanged together.
    std::recursive_mutex& GetListLock() const { return m_listLock; }

    // The start-up pass: reads each project's status files and plans its schedule from `now`.
    void InitRunStates(platform::Time now = platform::Time::Now());
    // The once-a-second tick: starts the runs that are due and reports stops that are overdue.
    void OnTimer(platform::Time now = platform::Time::Now());
    // Applies the task limit, the program priority and the log limits, pausing the running backups
    // meanwhile (a backup the user paused stays paused).
    void ApplyConfiguration(bool firstLoad);
    // Asks every run to stop and drops every project.
    void RemoveAllProjects();
    // Asks every run to stop at once and waits for all of them together, at most `bound`; logs, once,
    // each that did not end in time. True when all ended. The program waits once: the first call
    // fixes the deadline, and later calls (the destructor's too) wait no longer than it. Within the
    // same deadline it also waits for the threads of runs that have ended to finish.
    bool StopAllRuns(std::chrono::milliseconds bound);
    bool StopRunControlThread();

    int GetRunPercent() const;
    const std::string& GetProjectsFolder() const { return m_projectsFolder; }

    // CBkProjectOwner
    CZkBkConfig& GetConfiguration() override { return m_config; }
    CLogFile* GetBackupLog() override { return m_backupLog; }
    CZkErrorCounter* GetErrorCounter() override { return m_errorCounter; }
    std::shared_ptr<CBkTaskSlots> GetTaskSlots() override { return m_taskSlots; }
    CBkArchiveIndex* GetArchiveIndex() override { return m_archiveIndex; }
    std::string DescribeOtherWork() const override;
    platform::Status CheckProjectsFolder() const override;
    platform::HeldFolder HeldProjectsFolder() const override { return m_projectsHeld; }
    void OnRunCreated() override;

private:
    void LogConfig(const std::string& text);
    void RemoveDeletedLeftovers();
    // Renames the project's folder aside and deletes it (what cannot be deleted now goes at the
    // next load); the failure of the rename, or why the folder held no longer stands at its path.
    platform::Status MoveAside(const std::string& folder, const std::string& name) const;

    CZkBkConfig& m_config;
    CLogFile* m_backupLog;
    CLogFile* m_configLog;
    CZkErrorCounter* m_errorCounter;
    CBkArchiveIndex* m_archiveIndex;
    CBkRunStarter* m_starter;
    std::string m_projectsFolder;
    const platform::HeldFolder m_projectsHeld;
    std::unique_ptr<platform::FinalThread<CZkRunControlThread>> m_runControlThread;

    mutable std::recursive_mutex m_listLock;
    std::vector<std::shared_ptr<CBkRunControl>> m_runControls;

    // One object for the manager's life: a run gives its slot back to the one it took it from,
    // whatever the limit has become meanwhile.
    const std::shared_ptr<CBkTaskSlots> m_taskSlots;

    platform::Error m_error;

    std::mutex m_stopMutex;
    std::optional<std::chrono::steady_clock::time_point> m_stopDeadline;
    std::vector<std::shared_ptr<CBkRunControl>> m_namedNotStopped;
};
