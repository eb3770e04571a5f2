#pragma once
// The jobs that windows run on threads of their own and that no program core knows of: the archive
// windows' jobs (open, extract, view, test). The program's end asks them to stop together with its
// runs and restores, and waits for them within the same bound (ProgramCore::StopRuns), so that the
// process never ends, nor destroys anything, under one of them still at work. Any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Thread.h"

namespace engine {

// A job's place in the list, held by the window that runs it. While it lives the program's end may
// call its `askStop`; once it goes (the window is done with the job, or leaves it to end on its
// own), only the thread is still waited for.
class WindowJob {
public:
    explicit WindowJob(uint64_t id) : m_id(id) {}
    ~WindowJob();
    WindowJob(const WindowJob&) = delete;
    WindowJob& operator=(const WindowJob&) = delete;

private:
    uint64_t m_id;
};

// Lists a job started on `thread`. `askStop` tells the job to stop as its window's Cancel does (it
// must not wait); the thread is asked to cancel as well.
std::unique_ptr<WindowJob> TrackWindowJob(const platform::ThreadHandle& thread, std::function<void()> askStop);

// Waits for every one of `threads` until `deadline`; true when all have ended.
bool WaitForThreads(std::vector<platform::ThreadHandle> threads, std::chrono::steady_clock::time_point deadline);

// Asks every listed job still working to stop, then waits for them until `deadline`. True when none
// is left working.
bool StopWindowJobs(std::chrono::steady_clock::time_point deadline);

}  // namespace engine
