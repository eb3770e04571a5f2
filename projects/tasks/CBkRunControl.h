#pragma once
// The run state of one project, shared by the window side, the scheduler, the run-control thread and
// the project's backup run: the state word, the progress of a run, the times of the last and the next
// run, the events that announce changes, the stop request, the one-slot start semaphore that keeps a
// project from running twice, and the run schedule. The time of the last run is kept in PrjStat.dat
// and the failed and running flags in PrjErrState.dat, both in the project's folder.
//
// Threads: Start, Pause and Stop run on the window thread, so does the schedule (restore workers
// rebuild it too); the run reports through SetState, ReleaseStartSemaphore and RunEnded; the
// run-control thread looks at the run through ViewRun. Everything is guarded by the state mutex,
// taken after the project manager's list lock when both are needed; the tick and the run-control
// thread only try it and skip the project when it is busy. No call here waits for a run: Stop asks
// the run to end and returns, and the run ends at its next cancel test.
//
// The project manager holds every run control; a run holds its own until its thread ends, so a
// project deleted meanwhile still leaves the run a run control to report to.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/HeldFolder.h"
#include "platform/core/Sync.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "projects/tasks/CBkRunSchedule.h"
#include "projects/tasks/CBkRunStarter.h"

class CBkProject;
class CBkScheduleItem;
class CLogFile;
class CZkErrorCounter;

class CBkRunControl : public std::enable_shared_from_this<CBkRunControl> {
public:
    // Bits of the state word.
    static constexpr uint32_t kCreated = 0x1;
    static constexpr uint32_t kRunning = 0x2;
    static constexpr uint32_t kPaused = 0x4;  // by the user, or for a configuration change
    static constexpr uint32_t kFailed = 0x8;  // the last run failed
    static constexpr uint32_t kRestoring = 0x10;
    static constexpr uint32_t kInitialising = 0x20;
    static constexpr uint32_t kLoadingFileList = 0x40;
    static constexpr uint32_t kSelectingFiles = 0x80;
    static constexpr uint32_t kCheckingFiles = 0x100;
    static constexpr uint32_t kStarting = 0x200;  // the run-control thread leaves the run alone

    // How long a stopped run may go on before the log says that it did not stop: 10 minutes 1 second.
    static constexpr std::chrono::milliseconds kStopTimeout{601000};

    static constexpr const char* kPrjStatName = "PrjStat.dat";
    static constexpr const char* kPrjErrStateName = "PrjErrState.dat";

    // The run control owns the project. The starter builds the runs (not owned; it outlives every
    // run control); without one, every start fails. The project's folder is opened here and held:
    // the status files are read and written through it, whatever stands at its path later. With
    // `projects` (the projects folder, held from the program's start) it is opened through that
    // folder, and a project folder that cannot be opened there has its status files skipped; without,
    // it is opened by its path, and where that fails the files are reached by their paths.
    CBkRunControl(std::unique_ptr<CBkProject> project, CBkRunStarter* starter,
                  const platform::HeldFolder& projects = {});
    virtual ~CBkRunControl();
    CBkRunControl(const CBkRunControl&) = delete;
    CBkRunControl& operator=(const CBkRunControl&) = delete;

    CBkProject* GetProject() const { return m_project.get(); }
    const std::string& GetName() const { return m_name; }

    // --- State --------------------------------------------------------------------------------
    // Adds, then removes bits; each given count replaces the member. Signals the state event, the
    // running event when the running bit changed, and rewrites PrjErrState.dat (still under the
    // mutex, so the file always ends up with the latest state) when the running or failed bit changed.
    void SetState(uint32_t add, uint32_t remove, std::optional<int> percent = {}, std::optional<int64_t> files = {},
                  std::optional<int64_t> bytes = {});
    uint32_t GetState(int* percent = nullptr, int64_t* files = nullptr, int64_t* bytes = nullptr) const;
    bool IsRunning() const { return (GetState() & kRunning) != 0; }
    // Sets the running and starting bits and signals the running event; false, changing nothing,
    // when the project is running already.
    bool TryStart();

    // What the task monitor shows, read in one go.
    struct Status {
        uint32_t state = 0;
        int percent = 0;
        int64_t files = 0;
        int64_t bytes = 0;
        platform::Time lastRun;
        platform::Time nextRun;
        int32_t nextScheduleId = 0;
        bool timesChanged = false;
    };
    Status GetStatus() const;
    // Tells the monitor that the times changed (it never clears the flag).
    void SetTimesChanged();

    // Auto-reset; set on every change of the state word and of the times.
    platform::Event& GetStateEvent() { return m_stateEvent; }
    // Auto-reset; set when the running bit changes.
    platform::Event& GetRunningEvent() { return m_runningEvent; }
    // Manual reset; the stop request to the running backup, which resets it when it sees it.
    platform::Event& GetStopEvent() { return m_stopEvent; }

    // --- Status files ---------------------------------------------------------------------------
    // PrjStat.dat holds the last run time "%d/%m/%Y %H:%M:%S", nothing else. Reading creates a
    // missing file empty; a file that cannot be read gives the empty time.
    void ReadPrjStat();
    void WritePrjStat();
    // PrjErrState.dat holds "time;failed;running" with "1" or "0" for the two bits. Reading sets
    // the failed bit from the file without events or writes; a running field "1" means the program
    // ended during a run of the project: the failed bit is set and the backup log says so.
    void ReadPrjErrState();
    void WritePrjErrState();

    // --- Schedule (CBkRunControlSchedule.cpp) --------------------------------------------------
    // Index -1 rebuilds the run schedule from the project's enabled items and picks the next run;
    // an index plans that entry only.
    void EvaluateSchedule(platform::Time t, int index = -1);
    // The tick: when the next run is due (strictly before now), plans every entry again from now
    // plus one minute, logs the scheduled execution and starts the due entry. True when it started.
    bool CheckSchedule(platform::Time now);
    // The first entry with the id; -1 for id 0 or none.
    int FindScheduleById(int32_t id) const;
    void PickNextRun();
    std::vector<CBkRunSchedule> GetRunSchedule() const;

    // --- Start, pause, stop (CBkRunControlStart.cpp) -------------------------------------------
    // Starts a run for the entry (a schedule entry, or one built by the task monitor with kind
    // manual start), or resumes the run when the user paused it. Without an entry it only resumes.
    void Start(const CBkScheduleItem* entry, ExecutionType executionType);
    // Holds a running run at its next checkpoint until Start resumes it or Stop ends it.
    void Pause();
    // Asks the running run to end and returns at once; a paused run is let go so that it can see
    // the request. The run ends at its next cancel test, releasing what it holds.
    void Stop();
    // Called by the once-a-second tick: logs, once, a stop that has not ended its run in kStopTimeout.
    // The run is left to end on its own; it keeps the project from starting again until it has.
    void CheckStop(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // The thread of the run in progress; invalid when there is none.
    platform::ThreadHandle GetRunHandle() const;
    // The thread of the run that ended last: past RunEnded it still lets go of what it held (its
    // catalogue, its copy of the project) before it is finished. Invalid when no run has ended.
    platform::ThreadHandle GetEndedRunHandle() const;

    // --- Restore (CBkRunControlRestore.cpp) -----------------------------------------------------
    // Holds the project's runs while it is restored: no run starts (scheduled or by hand), the
    // schedule is off, the restoring bit is set. False, holding nothing, while a run of the project
    // is in progress. Each hold is let go by exactly one ReleaseRestoreHold, which puts the schedule
    // switch back unless the restore loaded the project again.
    bool HoldForRestore();
    void ReleaseRestoreHold(bool projectReloaded = false);

    // --- Called by the run -------------------------------------------------------------------------
    void ReleaseStartSemaphore();
    // The run's thread is about to end: forgets the run unless a newer run has started meanwhile.
    void RunEnded(uint64_t serial);

    // --- For the run-control thread ----------------------------------------------------------------
    enum class RunView {
        Busy,      // the state mutex was busy: look again later
        NoRun,     // not running, or no run object
        Starting,  // leave it alone
        Running,
    };
    // A look with a zero wait at the run in progress: its serial and its thread when Running.
    RunView ViewRun(uint64_t* serial, platform::ThreadHandle* handle) const;

    // "#<type>#PRJ#<name>#<text>" added to the backup log and flushed; an error adds one to the
    // program's error counter when `count` says so.
    void LogProject(char type, const std::string& text, bool count = false) const;

private:
    void WriteErrStateLocked();
    void SignalChanges(uint32_t changed);
    void EvaluateEntryLocked(platform::Time t, int index);
    void RebuildScheduleLocked(platform::Time t);
    void PickNextRunLocked();
    int FindScheduleByIdLocked(int32_t id) const;
    std::string StatusFilePath(const char* name) const;
    std::optional<std::string> ReadStatusFile(const char* name) const;
    void WriteStatusFile(const char* name, const std::string& text) const;

    std::unique_ptr<CBkProject> m_project;
    CBkRunStarter* m_starter;
    const std::string m_name;
    const std::string m_folderPath;
    platform::HeldFolder m_folder;  // the project's folder, when it could be opened
    bool m_byPath = false;          // none held: the status files are reached by their paths
    CLogFile* m_log;
    CZkErrorCounter* m_errorCounter;

    mutable platform::Mutex m_stateMutex;
    platform::Semaphore m_startSemaphore{1, 1};
    platform::Event m_stateEvent{platform::Event::Reset::Auto};
    platform::Event m_runningEvent{platform::Event::Reset::Auto};
    platform::Event m_stopEvent{platform::Event::Reset::Manual};

    // Guarded by the state mutex.
    platform::ThreadHandle m_run;
    uint64_t m_runSerial = 0;  // of m_run; 0 when there is no run
    platform::ThreadHandle m_endedRun;
    uint64_t m_lastSerial = 0;
    uint32_t m_state = kCreated;
    int m_percent = 0;
    int64_t m_files = 0;
    int64_t m_bytes = 0;
    platform::Time m_lastRun;
    platform::Time m_nextRun;
    int32_t m_nextScheduleId = 0;
    bool m_timesChanged = false;
    platform::Time m_errorStateTime;
    std::vector<CBkRunSchedule> m_runSchedule;
    std::optional<std::chrono::steady_clock::time_point> m_stopAskedAt;
    bool m_stopOverdueLogged = false;
    bool m_scheduleBeforeRestore = true;
};
