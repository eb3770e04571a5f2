#include "engine/run/CZkBackupThreadStarter.h"

#include "engine/run/CZkBackupThread.h"

platform::ThreadHandle CZkBackupThreadStarter::StartRun(CBkRunRequest request) {
    std::unique_ptr<CZkBackupThread> run = MakeRun();
    run->SetRequest(std::move(request));
    if (!run->Start())
        return {};  // the run and its project copy go with `run`
    platform::ThreadHandle handle = run->GetThreadHandle();
    run.release();  // its thread deletes it when the run is over
    return handle;
}

std::unique_ptr<CZkBackupThread> CZkBackupThreadStarter::MakeRun() { return std::make_unique<CZkBackupThread>(); }
