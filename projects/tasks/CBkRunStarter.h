#pragma once
// How run control starts a backup run without knowing the engine that carries it out: the window
// side hands the project manager a starter that builds the engine's run object (dependencies point
// from the engine to the projects, never back).

#include <cstdint>
#include <memory>

#include "platform/core/Thread.h"
#include "projects/project/CBkProject.h"

class CBkRunControl;

// Who asked for a run; scheduled and command-line runs are unattended: they never ask a question.
enum class ExecutionType : int32_t {
    None = 0,  // a resume after a configuration change: never starts a run
    Manual = 1,
    Scheduled = 2,
    CommandLine = 3,
};

// What a run is built on: a private deep copy of the project with its own copy of the configuration,
// and the run control it reports to. The run keeps the run control alive until its thread ends.
struct CBkRunRequest {
    std::unique_ptr<CBkProject> project;
    std::shared_ptr<CBkRunControl> runControl;
    bool fullBackup = false;
    int32_t scheduleId = 0;  // 0: not started by a schedule entry
    ExecutionType executionType = ExecutionType::Manual;
    // The run hands this back to CBkRunControl::RunEnded, so that the end of a run never clears the
    // reference to a newer run of the same project.
    uint64_t serial = 0;
};

class CBkRunStarter {
public:
    virtual ~CBkRunStarter() = default;
    // Builds the run and creates its thread suspended; the run-control thread gives it its first
    // resume. The run owns itself from then on and ends by calling RunEnded on its run control. An
    // invalid handle when the thread could not be created; the run and its project copy are gone then.
    virtual platform::ThreadHandle StartRun(CBkRunRequest request) = 0;
};
