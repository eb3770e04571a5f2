#pragma once
// The background work of an archive property page: one function on a thread of ours, which
// reports to the page only through queued calls (Post) and asks `Stopped()` between steps. Stop asks
// it to end and waits a bounded time; a worker still running then is left to end on its own (its
// thread deletes itself and only reaches the page through a guarded pointer) and noted in the log,
// never killed. Window thread only, except Stopped and Post, which the work calls.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Thread.h"

class CLogFile;
class QObject;

namespace restore {

class PageWorker {
public:
    static constexpr uint32_t kStopWaitMs = 1200;

    // Starts `work` at once; false when the thread could not be made.
    bool Start(std::function<void()> work);
    // Asks the work to stop and waits for it at most kStopWaitMs; `log`, when given, is told about
    // a worker that has not ended by then. Nothing happens without a worker.
    void Stop(CLogFile* log, const std::string& what);
    bool IsRunning() const;

    // On the worker's thread: true once a stop was asked for.
    static bool Stopped();
    // From any thread: runs `call` on the window thread while `target` still exists.
    static void Post(const QPointer<QObject>& target, std::function<void()> call);

private:
    platform::ThreadHandle m_handle;
};

// The pace of a worker's reports while it walks: at most one a second, as the labels are redrawn
// (the final values always go).
class ReportPace {
public:
    ReportPace();
    // True when a report is due now.
    bool Due();

private:
    int64_t m_mark;
};

}  // namespace restore
