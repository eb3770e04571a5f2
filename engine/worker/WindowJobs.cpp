/*
 * Keeps one process-wide list of threads that windows started, so that the program's end can stop
 * them and wait for them. TrackWindowJob adds an entry and returns the WindowJob whose destruction
 * clears that entry's askStop; the entry itself stays until its thread has ended. StopWindowJobs
 * asks under the list's lock and waits after releasing it.
 */
#include "engine/worker/WindowJobs.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Listed {
    uint64_t id;
    // Weak: a list that outlives every job must not keep an ended thread from being joined.
    platform::WeakThreadHandle thread;
    std::function<void()> askStop;  // empty once its window is done with the job
};

struct JobList {
    std::mutex lock;
    uint64_t lastId = 0;
    std::vector<Listed> jobs;
};

JobList& Jobs() {
    // Never destroyed: a job left to end on its own may still be listed when the process ends.
    static auto* list = new JobList;
    return *list;
}

// A weak handle that no longer locks counts as ended, just like a finished thread.
bool Ended(const Listed& job) {
    const platform::ThreadHandle thread = job.thread.Lock();
    return !thread.IsValid() || thread.IsFinished();
}

}  // namespace

WindowJob::~WindowJob() {
    JobList& list = Jobs();
    std::lock_guard hold(list.lock);
    for (Listed& job : list.jobs) {
        // Taking the lock here means that once this destructor returns, askStop is neither running
        // nor will be called, so it may safely refer to the window.
        if (job.id == m_id)
            job.askStop = nullptr;
    }
}

std::unique_ptr<WindowJob> TrackWindowJob(const platform::ThreadHandle& thread, std::function<void()> askStop) {
    JobList& list = Jobs();
    std::lock_guard hold(list.lock);
    std::erase_if(list.jobs, [](const Listed& job) { return Ended(job); });
    const uint64_t id = ++list.lastId;
    list.jobs.push_back({id, platform::WeakThreadHandle(thread), std::move(askStop)});
    return std::make_unique<WindowJob>(id);
}

bool StopWindowJobs(std::chrono::steady_clock::time_point deadline) {
    JobList& list = Jobs();
    std::vector<platform::ThreadHandle> working;
    {
        std::lock_guard hold(list.lock);
        std::erase_if(list.jobs, [](const Listed& job) { return Ended(job); });
        for (Listed& job : list.jobs) {
            platform::ThreadHandle thread = job.thread.Lock();
            if (!thread.IsValid())
                continue;
            // Runs with the list's lock held, so askStop must not create or destroy a WindowJob on
            // this thread: the mutex is not recursive.
            if (job.askStop)
                job.askStop();
            thread.RequestCancel();
            working.push_back(std::move(thread));
        }
    }
    // The lock is free by now, so windows can still destroy their WindowJob while their threads
    // are being waited for.
    return WaitForThreads(std::move(working), deadline);
}

bool WaitForThreads(std::vector<platform::ThreadHandle> threads, std::chrono::steady_clock::time_point deadline) {
    bool ended = true;
    for (platform::ThreadHandle& thread : threads) {
        // All threads share the one deadline. Rounding up turns 0.4 ms left into a 1 ms wait
        // instead of none; a deadline already past gives 0, which only looks at the thread's
        // state.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto waitMs = static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
        // Wait stands left of && so that it is called for each thread, even after an earlier one
        // has timed out.
        ended = thread.Wait(waitMs) == platform::WaitResult::Signalled && ended;
    }
    return ended;
}

}  // namespace engine
