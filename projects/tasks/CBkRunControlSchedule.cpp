/*
 * Keeps the list of planned entries in step with the project's schedule and starts the one that
 * falls due. A rebuild copies the enabled items, has each copy work out its next time, and stores
 * the earliest as m_nextRun with its id; the tick compares that time with the clock, plans again
 * and hands the due item to Start. The methods ending in Locked expect the caller to hold the
 * state mutex, which guards the list and both next-run members.
 */
#include "projects/tasks/CBkRunControl.h"

#include "projects/project/CBkProject.h"

using platform::ScopedLock;
using platform::Time;

void CBkRunControl::EvaluateSchedule(Time t, int index) {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    if (index < 0)
        RebuildScheduleLocked(t);
    else
        EvaluateEntryLocked(t, index);
}

void CBkRunControl::RebuildScheduleLocked(Time t) {
    m_runSchedule.clear();
    if (m_project->bScheduleEnable) {
        // Evaluate may clear Enabled on these copies; the project's own items stay as they are.
        for (const CBkScheduleItem& item : m_project->GetSchedule()) {
            if (item.Enabled)
                m_runSchedule.push_back(CBkRunSchedule{item, Time(0)});
        }
        for (CBkRunSchedule& entry : m_runSchedule)
            entry.Evaluate(t);
    }
    PickNextRunLocked();
}

void CBkRunControl::EvaluateEntryLocked(Time t, int index) {
    if (index >= 0 && static_cast<size_t>(index) < m_runSchedule.size())
        m_runSchedule[static_cast<size_t>(index)].Evaluate(t);
}

void CBkRunControl::PickNextRun() {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    PickNextRunLocked();
}

void CBkRunControl::PickNextRunLocked() {
    m_nextRun = Time::Empty();
    // Id 0 means nothing is planned, and CheckSchedule tests it before it looks at the time.
    m_nextScheduleId = 0;
    if (!m_project->bScheduleEnable)
        return;
    const CBkRunSchedule* first = nullptr;
    for (const CBkRunSchedule& entry : m_runSchedule) {
        // On equal times the entry that comes first in the list wins, because the comparison is
        // strict.
        if (entry.item.Enabled && (!first || entry.next < first->next))
            first = &entry;
    }
    if (first) {
        m_nextRun = first->next;
        m_nextScheduleId = first->item.Id;
    }
}

int CBkRunControl::FindScheduleById(int32_t id) const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    return FindScheduleByIdLocked(id);
}

int CBkRunControl::FindScheduleByIdLocked(int32_t id) const {
    if (id == 0)
        return -1;
    for (size_t i = 0; i < m_runSchedule.size(); ++i) {
        if (m_runSchedule[i].item.Id == id)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<CBkRunSchedule> CBkRunControl::GetRunSchedule() const {
    ScopedLock lock(m_stateMutex, platform::kInfinite);
    return m_runSchedule;
}

bool CBkRunControl::CheckSchedule(Time now) {
    CBkScheduleItem due;
    Time nextRun;
    {
        // Only tried: the tick never waits behind a run that publishes its progress.
        ScopedLock lock(m_stateMutex, 0);
        // During a run m_nextRun stays untouched, so an entry that falls due meanwhile is found by
        // a later tick.
        if (!lock.IsLocked() || (m_state & kRunning))
            return false;
        const int index = m_nextScheduleId != 0 && m_nextRun < now ? FindScheduleByIdLocked(m_nextScheduleId) : -1;
        if (index < 0)
            return false;
        // Copied before planning, which can disable the entry, and because the list may be rebuilt
        // once the lock is gone.
        due = m_runSchedule[static_cast<size_t>(index)].item;
        // Planned from the next minute on, so that the run just due (and any other entry due in the
        // same minute, which therefore runs once with it) moves to its next occurrence.
        const Time t = now + 60;
        // With a weekly entry at 10:00 and a tick at 10:00:01, t is 10:01:01 and today's 10:00 has
        // passed. Planning from now itself would give 10:00 today again and start it twice.
        EvaluateEntryLocked(t, index);
        for (size_t i = 0; i < m_runSchedule.size(); ++i) {
            if (static_cast<int>(i) != index && m_runSchedule[i].item.Enabled)
                m_runSchedule[i].Evaluate(t);
        }
        PickNextRunLocked();
        m_timesChanged = true;
        nextRun = m_nextRun;
    }
    m_stateEvent.Set();

    const char* const picture = "%d/%m/%y %H:%M:%S";
    LogProject('N', "Scheduled execution: CurTime=" + now.Format(picture) + ";NextTime=" + nextRun.Format(picture) +
                        ";BackupType=" + (due.BackupType == projects::ScheduleBackup::Full ? "FULL" : "INC/DIFF"));
    Start(&due, ExecutionType::Scheduled);
    return true;
}
