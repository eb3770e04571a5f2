/*
 * Runs burning, erasing and clearing as blocking calls that return a result code. BurnDisc,
 * EraseDisc and ClearDrive pack their arguments into a request and pass an opening function to
 * OpenAndWait, which waits until the `ended` callback delivers a result or the stop test says yes.
 * The request goes to the installed DiscWindows or, when there is none, to a windowless set that
 * drives BurnJob, EraseJob and CZkClearDriveThread directly. `ended` may come on another thread,
 * or before the opening function has returned, so the outcome lives in a shared, locked object.
 */
#include "engine/discs/DiscWindows.h"

#include "engine/discs/BurnJob.h"
#include "engine/discs/CZkClearDriveThread.h"
#include "engine/discs/EraseJob.h"
#include "platform/core/InstalledService.h"
#include "platform/core/Thread.h"
#include "platform/ui/Prompter.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace engine {

namespace {

// Bounds how long a stop request waits to be noticed; a result wakes the waiting thread at once
// through the condition variable.
constexpr auto kStopPollInterval = std::chrono::milliseconds(50);

platform::InstalledService<DiscWindows> g_windows;

void ShowClosingMessage(const std::string& text, bool failed, const std::string& caption) {
    platform::ui::ShowMessage(text, caption, failed ? platform::ui::Icon::Error : platform::ui::Icon::Information);
}

// Returned where there is nothing to stop: the operation was not started, or it is an erase.
class NoWindow : public OpenDiscWindow {
public:
    void RequestStop() override {}
};

// Shares the job with the completion callback, so a stop request still reaches a live job
// whichever of the two lets go first.
class WindowlessBurn : public OpenDiscWindow {
public:
    explicit WindowlessBurn(std::shared_ptr<BurnJob> job) : m_job(std::move(job)) {}
    void RequestStop() override { m_job->Cancel(); }

private:
    std::shared_ptr<BurnJob> m_job;
};

// Both the handle the caller holds and the listener of its own worker. Destroying it stops the
// worker and silences the callbacks, so the caller has to keep it for as long as the clear should
// run.
class WindowlessClear : public OpenDiscWindow, public CZkClearDriveThread::Listener {
public:
    WindowlessClear(std::string root, DiscWindowEnded ended)
        : m_root(std::move(root)), m_ended(std::move(ended)), m_worker(*this) {}
    bool Begin() {
        if (!m_worker.Start())
            return false;
        // Posted only once the worker is ready; after a failed Start there is no job, and
        // OpenClear reports the failure itself.
        m_worker.PostClearDrive(m_root);
        return true;
    }
    // May block for about 500 ms while the worker takes the request. A clear stopped this way does
    // not call `m_ended`.
    void RequestStop() override { m_worker.StopWorker(); }
    void OnProgress(int) override {}
    void OnStatus(const std::string&) override {}
    // Runs on the worker's thread. A refusal arrives with `failed` set, so it is tested first to
    // show its reason instead of the general failure text.
    void OnClearDone(bool failed, const std::string& refusal) override {
        const std::string text = !refusal.empty() ? "La unidad [" + m_root + "] no se vació: " + refusal + "."
                                 : failed        ? "Some errors occured! Try clear drive manually or format it."
                                                 : "Success. Drive [" + m_root + "] is clear.";
        ShowClosingMessage(text, failed, "ClearDrive");
        m_ended(failed ? kMediaFailed : kMediaDone, {});
    }

private:
    std::string m_root;
    DiscWindowEnded m_ended;
    // Declared last and therefore destroyed first: its destructor waits for a callback in
    // progress, which still uses `m_root` and `m_ended`.
    CZkClearDriveThread m_worker;
};

class WindowlessDiscWindows : public DiscWindows {
public:
    std::shared_ptr<OpenDiscWindow> OpenBurn(const BurnDiscRequest& request, DiscWindowEnded ended) override {
        auto job = std::make_shared<BurnJob>(request.recorder, request.recorderIndex, request.parts, request.finalize);
        const bool silent = request.silent;
        // The job stays until the kit has ended, even when the run stopped waiting for it.
        job->Start([job, silent, ended](bool failed) {
            // Finish comes first, because until then the result is -3 (or -2 after a cancel) and
            // the message is empty.
            job->Finish(failed);
            if (!silent)
                ShowClosingMessage(job->MessageText(), job->Result() != kMediaDone, "Burn CD/DVD");
            ended(job->Result(), job->ErrorText());
        });
        return std::make_shared<WindowlessBurn>(job);
    }

    std::shared_ptr<OpenDiscWindow> OpenErase(const EraseDiscRequest& request, DiscWindowEnded ended) override {
        if (!request.autoStart) {
            // Without autoStart nobody could press a start button here, so the call ends at once
            // instead of leaving the caller waiting.
            ended(kMediaNotStarted, {});
            return std::make_shared<NoWindow>();
        }
        auto job = std::make_shared<EraseJob>(request.drive, request.recorder, request.full);
        const bool silent = request.silent;
        // Holds the job by shared_ptr, which keeps it alive after this method has returned and the
        // caller has only a NoWindow.
        auto finish = [job, silent, ended](bool failed) {
            job->Finish(failed);
            if (!silent)
                ShowClosingMessage(job->MessageText(), failed, "ClearDrive");
            ended(job->Result(), {});
        };
        // A disc that cannot be erased is reported right here, with the message and result the job
        // has already set.
        if (job->StartErase(finish) == EraseJob::Start::NotErasable) {
            if (!silent)
                ShowClosingMessage(job->MessageText(), true, "ClearDrive");
            ended(job->Result(), {});
        }
        return std::make_shared<NoWindow>();  // an erase cannot be interrupted
    }

    std::shared_ptr<OpenDiscWindow> OpenClear(const ClearDriveRequest& request, DiscWindowEnded ended) override {
        if (!request.autoStart) {
            ended(kMediaNotStarted, {});
            return std::make_shared<NoWindow>();
        }
        // The worker's callbacks go to this object, and the returned pointer is what keeps it
        // alive.
        auto clear = std::make_shared<WindowlessClear>(request.root, ended);
        if (!clear->Begin())
            ended(kMediaFailed, {});
        return clear;
    }
};

// A thread that is not a platform::Thread has no current object and so never asks to stop.
bool StopOfCurrentThread() {
    const platform::Thread* thread = platform::Thread::Current();
    return thread && thread->IsCancelRequested();
}

// The installed windows are looked up again for each request, so a later installation takes
// effect; the windowless set is made once, on first need.
std::shared_ptr<DiscWindows> Windows() {
    if (auto windows = CurrentDiscWindows())
        return windows;
    static const std::shared_ptr<DiscWindows> windowless = MakeWindowlessDiscWindows();
    return windowless;
}

// Opens a window and waits for its result, or for a stop request.
int OpenAndWait(const std::function<std::shared_ptr<OpenDiscWindow>(DiscWindowEnded)>& open, const StopTest& stop,
                std::string* errorText) {
    // Shared with the callback, because after a stop this function returns while the operation may
    // still call `ended`.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
        int result = kMediaNotStarted;
        std::string errorText;
    };
    auto outcome = std::make_shared<Outcome>();
    std::shared_ptr<OpenDiscWindow> window;
    try {
        // No lock is held while opening, so an operation that ends at once may call back on this
        // same thread. The first result counts and later ones are ignored.
        window = open([outcome](int result, const std::string& text) {
            std::lock_guard lock(outcome->mutex);
            if (outcome->ended)
                return;
            outcome->ended = true;
            outcome->result = result;
            outcome->errorText = text;
            outcome->changed.notify_all();
        });
    } catch (const std::exception& e) {
        // The reason goes to the caller's log with the error text.
        if (errorText)
            *errorText = e.what();
        return kMediaFailed;
    }
    // An empty test falls back to the current thread's cancel flag. The reference is bound to a
    // temporary, which it keeps alive to the end of the function.
    const StopTest& stopRequested = stop ? stop : StopTest(StopOfCurrentThread);
    std::unique_lock lock(outcome->mutex);
    while (!outcome->changed.wait_for(lock, kStopPollInterval, [&] { return outcome->ended; })) {
        // The stop test is the caller's code, so it runs unlocked and cannot hold up a result
        // arriving meanwhile.
        lock.unlock();
        const bool stopNow = stopRequested();
        lock.lock();
        // A result that came in during the stop test wins over the stop.
        if (stopNow && !outcome->ended) {
            // Unlocked again because stopping may lead to `ended`, which needs this mutex. The
            // return says that the waiting is over, not that the operation has finished, and
            // leaves `errorText` as it was.
            lock.unlock();
            if (window)
                window->RequestStop();
            return kMediaCancelled;
        }
    }
    if (errorText)
        *errorText = outcome->errorText;
    return outcome->result;
}

}  // namespace

std::shared_ptr<DiscWindows> CurrentDiscWindows() { return g_windows.Current(); }

std::shared_ptr<DiscWindows> InstallDiscWindows(std::shared_ptr<DiscWindows> windows) {
    return g_windows.Install(std::move(windows));
}

std::shared_ptr<DiscWindows> MakeWindowlessDiscWindows() {
    return std::make_shared<WindowlessDiscWindows>();
}

int BurnDisc(const std::string& title, std::shared_ptr<platform::DiscRecorder> recorder, int recorderIndex,
             const std::vector<CZkBkBurnItem>& burnList, std::string* errorText, bool finalize, bool silent,
             const StopTest& stopRequested) {
    // Lives on this stack until the wait is over. An implementation that may work on after a stop
    // has to copy what it needs, as the windowless one does.
    const BurnDiscRequest request{title, std::move(recorder), recorderIndex, burnList, finalize, silent};
    return OpenAndWait([&](DiscWindowEnded ended) { return Windows()->OpenBurn(request, std::move(ended)); },
                       stopRequested, errorText);
}

int EraseDisc(const std::string& drive, std::shared_ptr<platform::DiscRecorder> recorder, bool autoStart, bool full,
              bool silent, const StopTest& stopRequested) {
    const EraseDiscRequest request{drive, std::move(recorder), autoStart, full, silent};
    // No error text is passed on for an erase: the caller gets the result code alone, even when
    // opening throws.
    return OpenAndWait([&](DiscWindowEnded ended) { return Windows()->OpenErase(request, std::move(ended)); },
                       stopRequested, nullptr);
}

int ClearDrive(const std::string& root, bool autoStart, bool unattended, const StopTest& stopRequested) {
    // As with an erase, the reason for a failure does not reach the caller; the windowless clear
    // shows it in its closing message.
    const ClearDriveRequest request{root, autoStart, unattended};
    return OpenAndWait([&](DiscWindowEnded ended) { return Windows()->OpenClear(request, std::move(ended)); },
                       stopRequested, nullptr);
}

}  // namespace engine
