#include "projects/tasks/CBkRunControl.h"

#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"

using platform::ScopedLock;
using platform::Time;

void CBkRunControl::Start(const CBkScheduleItem* entry, ExecutionType executionType) {
    if (!TryStart()) {
        platform::ThreadHandle run;
        const uint32_t state = [&] {
            ScopedLock lock(m_stateMutex, platform::kInfinite);
            run = m_run;
            return m_state;
        }();
        if ((state & kPaused) && run.IsValid()) {
            SetState(0, kPaused);
            run.Resume();
            LogProject('N', "Resume");
        }
        return;
    }
    if (!entry) {
        // Only ever a resume: the run it meant to resume has ended meanwhile.
        SetState(0, kRunning | kStarting);
        return;
    }

    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        m_lastRun = Time::Now();
        m_timesChanged = true;
    }
    WritePrjStat();
    m_stateEvent.Set();

    if (m_startSemaphore.Wait(0) != platform::WaitResult::Signalled) {
        // The previous run has cleared its running bit but not yet given the project back.
        LogProject('W', entry->Kind == projects::ScheduleKind::ManualStart ? "Project not started (Manual)"
                                                                           : "Project not started");
        SetState(0, kRunning | kStarting);
        return;
    }

    if (CBkProjectOwner* owner = m_project->GetOwner())
        m_project->GetConfig() = owner->GetConfiguration();
    m_stopEvent.ResetEvent();

    CBkRunRequest request;
    request.project = std::make_unique<CBkProject>(*m_project);
    request.runControl = shared_from_this();
    request.fullBackup = entry->BackupType == projects::ScheduleBackup::Full;
    request.scheduleId = entry->Id;
    request.executionType = executionType;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        request.serial = ++m_lastSerial;
        m_stopAskedAt.reset();
        m_stopOverdueLogged = false;
    }
    const uint64_t serial = request.serial;
    SetState(kStarting, 0);

    const platform::ThreadHandle run = m_starter ? m_starter->StartRun(std::move(request)) : platform::ThreadHandle();
    if (run.IsValid()) {
        {
            ScopedLock lock(m_stateMutex, platform::kInfinite);
            m_run = run;
            m_runSerial = serial;
        }
        SetState(kRunning, kFailed);
        LogProject('N', "Project started");
        SetState(0, kStarting);  // from here on the run-control thread gives the run its first resume
        if (CBkProjectOwner* owner = m_project->GetOwner())
            owner->OnRunCreated();
        return;
    }
    SetState(kFailed, kRunning | kStarting);
    m_startSemaphore.Release();
    LogProject('E', "Project FAILED", true);
}

void CBkRunControl::Pause() {
    platform::ThreadHandle run;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (!(m_state & kRunning) || (m_state & kPaused) || !m_run.IsValid())
            return;
        run = m_run;
    }
    run.Suspend();
    SetState(kPaused, 0);
    LogProject('N', "Pause");
}

void CBkRunControl::Stop() {
    platform::ThreadHandle run;
    bool paused;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (!m_run.IsValid())
            return;
        if (!(m_state & kRunning)) {
            // Past its finish, the run may still wait to power the computer off: the request
            // ends that wait.
            m_stopEvent.Set();
            return;
        }
        run = m_run;
        paused = (m_state & kPaused) != 0;
        if (!m_stopAskedAt)
            m_stopAskedAt = std::chrono::steady_clock::now();
    }
    LogProject('N', paused ? "Try stop paused project" : "Try stop executed project");
    m_stopEvent.Set();
    if (paused) {
        // The user's pause holds the run at a checkpoint; let it go so that it sees the request.
        SetState(0, kPaused);
        run.Resume();
    }
}

void CBkRunControl::CheckStop(std::chrono::steady_clock::time_point now) {
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (!m_stopAskedAt || m_stopOverdueLogged || !(m_state & kRunning) || now - *m_stopAskedAt <= kStopTimeout)
            return;
        m_stopOverdueLogged = true;
    }
    LogProject('E', "Failed stop project", true);
}

platform::ThreadHandle CBkRunControl::GetRunHandle() const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    return m_run;
}

platform::ThreadHandle CBkRunControl::GetEndedRunHandle() const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    return m_endedRun;
}

void CBkRunControl::ReleaseStartSemaphore() { m_startSemaphore.Release(); }

void CBkRunControl::RunEnded(uint64_t serial) {
    bool stopAsked;
    {
        ScopedLock lock(m_stateMutex, platform::kInfinite);
        if (serial != m_runSerial)
            return;
        stopAsked = m_stopAskedAt.has_value();
    }
    // Logged while the run is still known: whoever waits for it to end (the exit among them) may let
    // the log go as soon as the run is forgotten.
    if (stopAsked)
        LogProject('N', "Success stop project");
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    if (serial != m_runSerial)
        return;
    m_endedRun = m_run;
    m_run = platform::ThreadHandle();
    m_runSerial = 0;
    m_stopAskedAt.reset();
}
