/*
 * Empties drives on a worker thread fed by a job queue. PostClearDrive queues a root, Run takes
 * it, and ClearDrive checks the drive, lists its folders and deletes from the end of that list
 * backwards, reporting to the listener. Owner and worker share one Shared object through
 * shared_ptr, so the worker can outlast its owner. The stop event carries a request to the worker,
 * and its clearing is the worker's answer; the idle event tells that no clear is under way. Start
 * has to succeed before posted roots are worked on.
 */
#include "engine/discs/CZkClearDriveThread.h"

#include "common/SpanishErrors.h"
#include "platform/core/FolderEraser.h"
#include "platform/core/Sync.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kStopTests = 500;
constexpr auto kStopTestPause = std::chrono::milliseconds(1);
constexpr uint32_t kEndWaitMs = 200;
constexpr uint32_t kReadyWaitMs = 10000;

}  // namespace

struct CZkClearDriveThread::Shared {
    platform::Event stop{platform::Event::Reset::Manual};
    platform::Event idle{platform::Event::Reset::Manual};

    std::mutex jobsMutex;
    std::condition_variable jobsPosted;
    std::deque<std::string> jobs;
    bool quit = false;

    // Held during each callback, so taking the listener away waits for a call in progress. A
    // callback must not destroy the CZkClearDriveThread, whose destructor takes this same mutex.
    std::mutex listenerMutex;
    Listener* listener = nullptr;
    DriveCheck check;

    void Progress(int position) {
        std::lock_guard lock(listenerMutex);
        if (listener)
            listener->OnProgress(position);
    }
    void Status(const std::string& text) {
        std::lock_guard lock(listenerMutex);
        if (listener)
            listener->OnStatus(text);
    }
    void Done(bool failed, const std::string& refusal) {
        std::lock_guard lock(listenerMutex);
        if (listener)
            listener->OnClearDone(failed, refusal);
    }

    // The stop test before each entry: a stop request is taken (cleared) and ends the job.
    bool KeepGoing() {
        if (!stop.IsSet())
            return true;
        // StopWorker watches for this clearing; it also keeps the request from ending a later job.
        stop.ResetEvent();
        return false;
    }

    int Run();
    void ClearDrive(const std::string& root);
};

int CZkClearDriveThread::Shared::Run() {
    stop.ResetEvent();
    idle.Set();
    for (;;) {
        std::string root;
        {
            std::unique_lock lock(jobsMutex);
            jobsPosted.wait(lock, [this] { return quit || !jobs.empty(); });
            // Quitting wins over queued jobs: roots still waiting are dropped.
            if (quit)
                return 0;
            root = std::move(jobs.front());
            jobs.pop_front();
        }
        ClearDrive(root);
    }
}

void CZkClearDriveThread::Shared::ClearDrive(const std::string& root) {
    idle.ResetEvent();
    // A request left over from before this job would otherwise end it at its first test.
    stop.ResetEvent();
    // A stopped job ends quietly: the worker turns idle and OnClearDone is not called.
    auto stopped = [this] { idle.Set(); };
    auto keepGoing = [this](const std::string&) { return KeepGoing(); };

    Progress(0);
    Status("Scanning directory tree");
    platform::FolderEraser eraser;
    // The root is checked when the job runs, not when it was posted, and the eraser gets the
    // device numbers of the very mount that passed.
    const auto drive = check(root);
    platform::Status opened = drive ? eraser.Open(root, drive->mount.major, drive->mount.minor)
                                    : platform::Status(drive.GetError());
    if (!opened) {
        Progress(0);
        Status({});
        idle.Set();
        Done(true, common::SpanishErrorText(opened.GetError()));
        return;
    }
    std::vector<std::string> folders;
    if (!eraser.ListFolders(folders, keepGoing))
        return stopped();
    Progress(5);
    const size_t n = folders.size();
    for (size_t i = 0; i < n; ++i) {
        // Read backwards, so that a folder listed after its parent is emptied and removed before
        // the parent's turn comes.
        const std::string& folder = folders[n - 1 - i];
        if (!KeepGoing())
            return stopped();
        // With 4 folders the positions are 5, 28, 52 and 76, and 100 follows after the loop. With
        // no folders the loop is skipped, and with it the division by n.
        Progress(static_cast<int>(5 + (95 * i) / n));
        const std::string path = root + (root.empty() || root.back() == '/' ? "" : "/") + folder;
        Status("Erasing directory [" + path + "]");
        if (!eraser.DeleteFiles(folder, keepGoing))
            return stopped();
        // The empty name stands for the root, which is emptied but not removed.
        if (!folder.empty())
            eraser.RemoveFolder(folder);
    }
    Progress(100);
    Status("All files and directories is erased");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Progress(0);
    Status({});
    // Takes a request that came after the last test, so that StopWorker does not wait out its time
    // on a finished job.
    stop.ResetEvent();
    idle.Set();
    // A folder that cannot be removed does not end the walk; the eraser is asked only here whether
    // it holds an error.
    Done(eraser.GetError().IsSet(), {});
}

CZkClearDriveThread::CZkClearDriveThread(Listener& listener, DriveCheck check) : m_shared(std::make_shared<Shared>()) {
    m_shared->listener = &listener;
    m_shared->check = std::move(check);
}

CZkClearDriveThread::~CZkClearDriveThread() {
    if (m_thread.IsValid() && !IsIdle())
        StopWorker();
    {
        std::lock_guard lock(m_shared->jobsMutex);
        // Set under the mutex, so that a worker between testing its condition and starting to wait
        // cannot miss the wake-up.
        m_shared->quit = true;
    }
    m_shared->jobsPosted.notify_all();
    {
        std::lock_guard lock(m_shared->listenerMutex);
        m_shared->listener = nullptr;
    }
    // A worker stuck in a system call is not waited for longer: it ends on its own later.
    if (m_thread.IsValid())
        m_thread.Wait(kEndWaitMs);
}

bool CZkClearDriveThread::Start() {
    if (m_thread.IsValid())
        return false;
    auto* thread = new platform::FunctionThread([shared = m_shared] { return shared->Run(); });
    if (!thread->Create()) {
        delete thread;
        return false;
    }
    thread->SetAutoDelete(true);
    // Taken before Resume: once the thread runs, the auto-deleting object may already be gone.
    m_thread = thread->Handle();
    thread->Resume();
    // Ready once it waits for jobs; a machine that slow is not made worse by waiting here.
    return m_shared->idle.Wait(kReadyWaitMs) == platform::WaitResult::Signalled;
}

bool CZkClearDriveThread::IsIdle() const {
    return m_shared->idle.IsSet();
}

void CZkClearDriveThread::PostClearDrive(const std::string& root) {
    {
        std::lock_guard lock(m_shared->jobsMutex);
        m_shared->jobs.push_back(root);
    }
    m_shared->jobsPosted.notify_all();
}

void CZkClearDriveThread::RequestStop() {
    m_shared->stop.Set();
}

bool CZkClearDriveThread::StopWorker() {
    if (IsIdle())
        return true;
    m_shared->stop.Set();
    for (int i = 0; i < kStopTests; ++i) {
        // A cleared event means the request was taken; the idle event may follow a moment later.
        if (!m_shared->stop.IsSet())
            return true;
        std::this_thread::sleep_for(kStopTestPause);
    }
    return !m_shared->stop.IsSet();
}
