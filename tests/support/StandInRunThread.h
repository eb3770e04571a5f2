#pragma once
// The thread of a run that stands in for the engine's backup run, for the tests and benchmarks of
// run control: header-only, so that a benchmark can use it without the test libraries.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/core/Thread.h"
#include "projects/tasks/CBkRunStarter.h"

namespace testsupport {

// Starts `work` on the request in a thread of its own, created as the engine creates a run's
// thread (the run-control thread gives it its first resume); the thread deletes itself when the
// work is done. An invalid handle when no thread can be made.
inline platform::ThreadHandle StartStandInRun(CBkRunRequest request, std::function<void(CBkRunRequest&)> work) {
    auto shared = std::make_shared<CBkRunRequest>(std::move(request));
    auto* thread = new platform::FunctionThread([shared, work = std::move(work)] {
        work(*shared);
        return 0;
    });
    thread->SetAutoDelete(true);
    if (!thread->Create()) {
        delete thread;
        return {};
    }
    return thread->Handle();
}

// Passes the calling run's checkpoint, and adds the time the run worked since it left its last
// one (`since`, which the run keeps and starts with the start of its work) to `workedNs`. A share
// of time read from work added up step by step is right to within a step at both ends of the
// stretch read; one read from the holds is not: a hold counts when it ends, so the hold that spans
// an end of the stretch counts wholly or not at all.
inline void PassCheckpoint(std::chrono::steady_clock::time_point& since, std::atomic<long long>& workedNs) {
    workedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    platform::Thread::CheckpointCurrent();
    since = std::chrono::steady_clock::now();
}

}  // namespace testsupport
