// throttlebench: how closely the run-control thread gives running backups their share of time.
//
//   throttlebench [--seconds S] [--runs N]
//
// For each program priority (normal 75 %, low 50 %, lowest 25 %, idle 15 %) starts N runs that
// work in small steps with a checkpoint between them, lets them run for S seconds and prints the
// share of time they worked (were not held at their checkpoints), against the share asked for.
// Then it starts one run at a time, 20 times at moments spread over the period, and prints how long
// a new run waited for its first resume (median and longest): time a run loses beyond its share,
// which counts most in short runs.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Thread.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunStarter.h"
#include "tests/support/StandInRunThread.h"

namespace {

constexpr int kFirstResumeStarts = 20;

using Clock = std::chrono::steady_clock;

// Runs that spin in 50 µs steps with a checkpoint after each and add up how long they worked.
class SpinningRuns : public CBkRunStarter {
public:
    platform::ThreadHandle StartRun(CBkRunRequest request) override {
        return testsupport::StartStandInRun(std::move(request), [this](CBkRunRequest& run) {
            CBkRunControl& control = *run.runControl;
            control.SetState(CBkRunControl::kRunning, 0);
            auto since = Clock::now();
            while (!control.GetStopEvent().IsSet()) {
                testsupport::PassCheckpoint(since, worked);
                while (Clock::now() - since < std::chrono::microseconds(50)) {
                }
            }
            control.GetStopEvent().ResetEvent();
            control.SetState(0, CBkRunControl::kRunning);
            control.ReleaseStartSemaphore();
            control.RunEnded(run.serial);
        });
    }
    std::atomic<long long> worked{0};
};

// Runs that note when they begin to work (their first resume) and end when stopped.
class FirstResumeRuns : public CBkRunStarter {
public:
    platform::ThreadHandle StartRun(CBkRunRequest request) override {
        return testsupport::StartStandInRun(std::move(request), [this](CBkRunRequest& run) {
            began.Set();
            CBkRunControl& control = *run.runControl;
            control.SetState(CBkRunControl::kRunning, 0);
            while (platform::Thread::CheckpointCurrent() && control.GetStopEvent().Wait(1) != platform::WaitResult::Signalled) {
            }
            control.GetStopEvent().ResetEvent();
            control.SetState(0, CBkRunControl::kRunning);
            control.ReleaseStartSemaphore();
            control.RunEnded(run.serial);
        });
    }
    platform::Event began{platform::Event::Reset::Manual};
};

// How long each of `starts` new runs waited for its first resume, in ms, sorted.
std::vector<double> FirstResumeWaits(const std::string& work, projects::ProgramPriority priority, int starts) {
    CZkBkConfig config(work + "/QuentoBackup.ini");
    config.iProgramPriority = priority;
    FirstResumeRuns starter;
    CBkProjectManager manager(work + "/Projects", config, nullptr, nullptr, nullptr, nullptr, &starter);
    const std::string folder = work + "/Projects/First";
    std::filesystem::create_directories(folder);
    const std::shared_ptr<CBkRunControl> control = manager.AddProject(std::make_unique<CBkProject>(folder, &manager));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the thread's start-up
    std::vector<double> waits;
    for (int i = 0; i < starts; ++i) {
        // Starts spread over the 200 ms period, in an order unrelated to it.
        std::this_thread::sleep_for(std::chrono::milliseconds((i * 73) % 200));
        starter.began.ResetEvent();
        CBkScheduleItem entry;
        entry.Kind = projects::ScheduleKind::ManualStart;
        const auto start = Clock::now();
        control->Start(&entry, ExecutionType::Manual);
        platform::ThreadHandle run = control->GetRunHandle();
        if (starter.began.Wait(5000) != platform::WaitResult::Signalled)
            break;
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        control->Stop();
        run.Wait();
    }
    std::sort(waits.begin(), waits.end());
    return waits;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    int runs = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: throttlebench [--seconds S] [--runs N]\n");
            return 2;
        }
    }
    const std::string work = (std::filesystem::temp_directory_path() / "throttlebench").string();
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "/Projects");

    std::printf("%-8s %8s %10s %10s %18s %17s\n", "priority", "asked %", "measured %", "deviation",
                "first resume ms", "longest ms");
    const struct {
        int priority;
        const char* name;
        int percent;
    } priorities[] = {{0, "normal", 75}, {1, "low", 50}, {2, "lowest", 25}, {3, "idle", 15}};
    for (const auto& p : priorities) {
        CZkBkConfig config(work + "/QuentoBackup.ini");
        config.iProgramPriority = static_cast<projects::ProgramPriority>(p.priority);
        SpinningRuns starter;
        CBkProjectManager manager(work + "/Projects", config, nullptr, nullptr, nullptr, nullptr, &starter);
        std::vector<std::shared_ptr<CBkRunControl>> controls;
        for (int r = 0; r < runs; ++r) {
            const std::string folder = work + "/Projects/Run" + std::to_string(r);
            std::filesystem::create_directories(folder);
            controls.push_back(manager.AddProject(std::make_unique<CBkProject>(folder, &manager)));
            CBkScheduleItem entry;
            entry.Kind = projects::ScheduleKind::ManualStart;
            controls.back()->Start(&entry, ExecutionType::Manual);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past every first resume
        const long long workedBefore = starter.worked;
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double total = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) * runs;
        const double share = 100.0 * double(starter.worked - workedBefore) / total;
        for (auto& control : controls)
            control->Stop();
        const std::vector<double> waits =
            FirstResumeWaits(work, static_cast<projects::ProgramPriority>(p.priority), kFirstResumeStarts);
        const double median = waits.empty() ? 0 : waits[waits.size() / 2];
        const double longest = waits.empty() ? 0 : waits.back();
        std::printf("%-8s %8d %10.1f %+10.1f %18.1f %17.1f\n", p.name, p.percent, share, share - p.percent, median,
                    longest);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(work);
    return 0;
}
