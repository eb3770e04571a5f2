#pragma once
// The worker of drive clearing: it waits on its own thread for a drive to clear, walks the drive's
// folder tree, deletes every file and removes every folder below the root (deepest first), and
// reports its progress and its end to a listener.
//
// Safety: a drive is cleared only when the check accepts its root (by default CheckDriveToClear:
// the mount point of a mounted removable drive), and the walk never follows a link nor enters
// another mounted file system (platform::FolderEraser). The root itself always stays.
//
// Stopping is cooperative: the worker looks at its stop event before every entry. Its owner waits
// a bounded time for it; a worker stuck in a system call (a drive that hangs) is left to finish on
// its own, since it owns everything it uses and by then reports to no one.

#include "engine/discs/ClearDriveCheck.h"
#include "platform/core/Thread.h"

#include <functional>
#include <memory>
#include <string>

class CZkClearDriveThread {
public:
    // Told on the worker's thread; the calls are quick (a window posts them on to its own thread).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnProgress(int position) = 0;  // 0 to 100
        virtual void OnStatus(const std::string& text) = 0;
        // A clear has ended (a stopped clear ends without this): `failed` when something could not
        // be removed; `refusal` says why the drive was not touched at all (empty when it was).
        virtual void OnClearDone(bool failed, const std::string& refusal) = 0;
    };
    using DriveCheck = std::function<platform::Result<platform::Drive>(const std::string& root)>;

    explicit CZkClearDriveThread(Listener& listener, DriveCheck check = engine::CheckDriveToClear);
    // Stops a busy worker (up to 500 ms) and ends its thread (up to 200 ms more); from then on the
    // listener hears nothing.
    ~CZkClearDriveThread();
    CZkClearDriveThread(const CZkClearDriveThread&) = delete;
    CZkClearDriveThread& operator=(const CZkClearDriveThread&) = delete;

    // Starts the worker's thread and waits until it waits for jobs; false when it could not start.
    bool Start();
    // True while the worker waits for a job (a zero-wait test of its idle event).
    bool IsIdle() const;
    // Asks the worker to clear the drive at `root`.
    void PostClearDrive(const std::string& root);
    // Asks a busy worker to stop, without waiting.
    void RequestStop();
    // True when the worker is idle, or has taken a stop request within 500 ms (1 ms apart).
    bool StopWorker();
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    platform::ThreadHandle m_thread;
};
