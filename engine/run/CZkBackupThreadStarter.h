#pragma once
// The engine's way of starting a run, handed to the project manager by whoever builds both.

#include <memory>

#include "projects/tasks/CBkRunStarter.h"

class CZkBackupThread;

class CZkBackupThreadStarter : public CBkRunStarter {
public:
    platform::ThreadHandle StartRun(CBkRunRequest request) override;

protected:
    // The run object for one request.
    virtual std::unique_ptr<CZkBackupThread> MakeRun();
};
