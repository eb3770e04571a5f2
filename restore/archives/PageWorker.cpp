/*
 * Runs one function on a thread that deletes itself and keeps only a handle to it. Start takes the
 * handle, Stop and IsRunning work through it, and the work itself polls Stopped and sends its
 * results with Post. ReportPace thins such results out by whole seconds.
 */
#include "restore/archives/PageWorker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "common/CLogFile.h"
#include "platform/core/Time.h"

namespace restore {

bool PageWorker::Start(std::function<void()> work) {
    auto* thread = new platform::FunctionThread([work = std::move(work)] {
        work();
        return 0;
    });
    // The thread owns its object: a page that goes first leaves a late worker nothing to touch.
    thread->SetAutoDelete(true);
    if (!thread->Create()) {
        delete thread;
        return false;
    }
    // The handle is taken before Resume: once running, the thread may end and delete its object,
    // so `thread` is not touched afterwards.
    m_handle = thread->Handle();
    thread->Resume();
    return true;
}

void PageWorker::Stop(CLogFile* log, const std::string& what) {
    if (!m_handle.IsValid())
        return;
    m_handle.RequestCancel();
    if (m_handle.Wait(kStopWaitMs) != platform::WaitResult::Signalled && log)
        log->AddLine("#W#" + what + " no se detuvo en 1200 ms; se deja que termine por su cuenta");
    m_handle = {};
}

bool PageWorker::IsRunning() const { return m_handle.IsValid() && !m_handle.IsFinished(); }

bool PageWorker::Stopped() {
    const platform::Thread* current = platform::Thread::Current();
    return current && current->IsCancelRequested();
}

void PageWorker::Post(const QPointer<QObject>& target, std::function<void()> call) {
    // The target is checked inside the queued call, on the application's thread, because it may be
    // destroyed while the call waits.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, call = std::move(call)] {
            if (target)
                call();
        },
        Qt::QueuedConnection);
}

ReportPace::ReportPace() : m_mark(platform::Time::Now().Seconds()) {}

bool ReportPace::Due() {
    const int64_t now = platform::Time::Now().Seconds();
    // A report in second 101 sets the mark to 102, so the next is due in second 103 at the
    // earliest.
    if (m_mark >= now)
        return false;
    m_mark = now + 1;
    return true;
}

}  // namespace restore
