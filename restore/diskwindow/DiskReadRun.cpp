/*
 * Carries a worker's status, bars and end from its thread to the restore window. Status and bar
 * values are stored under a mutex in a shared block, and one queued call at a time fetches the
 * newest of them. The end travels as its own call with a full copy of the results. Each call names
 * its run and does nothing once the window is gone.
 */
#include "restore/diskwindow/DiskReadRun.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "restore/diskwindow/CZkBkDiskRead.h"

namespace restore {

DiskReadWindowView::DiskReadWindowView(CZkBkDiskRead* window, int run) : m_window(window), m_runNumber(run) {}

// Calls reach the window through the application object: the window may go at any time, and only
// the window thread may find out whether it still exists.
void DiskReadWindowView::SetStatus(const std::string& text) {
    std::lock_guard lock(m_pending->mutex);
    m_pending->status = text;
    // A call already on its way will read the text just stored, so texts set in between are
    // replaced and never shown.
    if (m_pending->statusPosted)
        return;
    m_pending->statusPosted = true;
    QMetaObject::invokeMethod(qApp, [pending = m_pending, window = m_window, run = m_runNumber] {
        std::string text;
        {
            std::lock_guard lock(pending->mutex);
            text = pending->status;
            // Cleared under the same lock as the read: a text stored after this point finds the
            // flag off and posts a new call, so the last text is not lost.
            pending->statusPosted = false;
        }
        if (window)
            window->ShowStatus(run, QString::fromStdString(text));
    }, Qt::QueuedConnection);
}

void DiskReadWindowView::SetOverall(int perMille) {
    {
        std::lock_guard lock(m_pending->mutex);
        m_pending->overall = perMille;
    }
    // Called after the lock is released, because PostBars takes the same mutex and std::mutex
    // cannot be locked twice by one thread.
    PostBars();
}

void DiskReadWindowView::SetStep(uint64_t position, uint64_t range) {
    {
        std::lock_guard lock(m_pending->mutex);
        // Gives 0 to 1000: 250 of 2000 becomes 125, a position beyond the range stays at 1000, and
        // an empty range gives 0 instead of a division by zero.
        m_pending->step = range == 0 ? 0 : static_cast<int>(std::min(position, range) * 1000 / range);
    }
    PostBars();
}

void DiskReadWindowView::PostBars() {
    {
        std::lock_guard lock(m_pending->mutex);
        if (m_pending->barsPosted)
            return;
        m_pending->barsPosted = true;
    }
    QMetaObject::invokeMethod(qApp, [pending = m_pending, window = m_window, run = m_runNumber] {
        int step = 0;
        int overall = 0;
        {
            std::lock_guard lock(pending->mutex);
            step = pending->step;
            overall = pending->overall;
            pending->barsPosted = false;
        }
        if (window)
            window->ShowBars(run, step, overall);
    }, Qt::QueuedConnection);
}

void DiskReadWindowView::FileFailed(const std::string& path, const std::string& reason) {
    m_failed.push_back(path + ": " + reason);
}

void DiskReadWindowView::Finished(bool errors, int endValue) {
    // The worker's last word: it reads its own results here, on its thread, before it ends.
    DiskReadEnd end;
    end.run = m_runNumber;
    // m_run is null until SetRun, which DiskReadRun's constructor calls, so the view needs that
    // call before a worker can finish through it.
    end.result = m_run->GetResult();
    end.errors = errors;
    end.endValue = endValue;
    end.counts = m_run->GetCounts();
    end.notes = m_run->GetEndNotes();
    end.failed = std::move(m_failed);
    m_failed.clear();
    end.touchedGroups = m_run->GetTouchedGroups();
    // The call holds its own copy of the end, so it can still be delivered after the run has
    // deleted itself.
    QMetaObject::invokeMethod(qApp, [window = m_window, end] {
        if (window)
            window->OnThreadFinished(end);
    }, Qt::QueuedConnection);
}

}  // namespace restore
