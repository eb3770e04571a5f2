#pragma once
// The three media windows a backup run opens (burn a batch of parts, erase a disc, clear a
// removable drive) and the calls through which the run opens them.
//
// The run calls BurnDisc, EraseDisc and ClearDrive on its own thread. Each shows its window through
// the installed DiscWindows (the shell installs the Qt windows; until then the work runs without a
// window) and waits for the window's result. A stop request of the run ends the wait at once with
// kMediaCancelled: the window is told to stop (a burn is aborted, a clear stopped; an erase cannot
// be interrupted and ends on its own) and finishes without the run, which has handed it copies of
// all it needs.

#include "engine/discs/CZkBkBurnItem.h"
#include "platform/burn/DiscRecorder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Results of the media windows.
inline constexpr int kMediaDone = 6;
inline constexpr int kMediaFailed = -1;
inline constexpr int kMediaCancelled = -2;
inline constexpr int kMediaNotStarted = -3;

struct BurnDiscRequest {
    std::string title;
    std::shared_ptr<platform::DiscRecorder> recorder;
    int recorderIndex = -1;
    std::vector<CZkBkBurnItem> parts;
    bool finalize = true;
    bool silent = false;  // no message boxes
};

struct EraseDiscRequest {
    std::string drive;  // the drive's root, or its device
    std::shared_ptr<platform::DiscRecorder> recorder;
    bool autoStart = false;
    bool full = false;
    bool silent = false;
};

struct ClearDriveRequest {
    std::string root;
    bool autoStart = false;
    // An unattended run does not wait for a click on the closing message: it is left on the
    // screen and the window ends.
    bool unattended = false;
};

// A window that has been opened: it ends on its own and reports its result once.
class OpenDiscWindow {
public:
    virtual ~OpenDiscWindow() = default;
    // The run stopped waiting: the window stops what it can and ends.
    virtual void RequestStop() = 0;
};

// Called once when the window has ended, on any thread: the result, and for a burn the error text.
using DiscWindowEnded = std::function<void(int result, const std::string& errorText)>;

class DiscWindows {
public:
    virtual ~DiscWindows() = default;
    // Each opens its window and returns at once (or, called on the window thread, once the window
    // has ended); `ended` follows exactly once.
    virtual std::shared_ptr<OpenDiscWindow> OpenBurn(const BurnDiscRequest& request, DiscWindowEnded ended) = 0;
    virtual std::shared_ptr<OpenDiscWindow> OpenErase(const EraseDiscRequest& request, DiscWindowEnded ended) = 0;
    virtual std::shared_ptr<OpenDiscWindow> OpenClear(const ClearDriveRequest& request, DiscWindowEnded ended) = 0;
};

// The installed windows; until some are installed, the work runs without windows (silently, with
// the closing message of a clear going to the prompter).
std::shared_ptr<DiscWindows> CurrentDiscWindows();
// Installs windows and returns the ones they replace (null: the windowless default).
std::shared_ptr<DiscWindows> InstallDiscWindows(std::shared_ptr<DiscWindows> windows);

// The windowless default, also what tests run the engine with.
std::shared_ptr<DiscWindows> MakeWindowlessDiscWindows();

// True when the run asks to stop; the default asks the calling platform::Thread.
using StopTest = std::function<bool()>;

// Burns the parts to the disc in the recorder: 6 burned, -1 failed, -2 cancelled (by the user or
// a stop request), -3 the window never ran. `errorText`, when given, receives the explanation.
int BurnDisc(const std::string& title, std::shared_ptr<platform::DiscRecorder> recorder, int recorderIndex,
             const std::vector<CZkBkBurnItem>& burnList, std::string* errorText, bool finalize, bool silent,
             const StopTest& stopRequested = {});

// Erases the disc (quickly unless `full`): 6 erased, -1 failed or not erasable, -2 stopped,
// -3 the window ended before an erase started.
int EraseDisc(const std::string& drive, std::shared_ptr<platform::DiscRecorder> recorder, bool autoStart, bool full,
              bool silent, const StopTest& stopRequested = {});

// Clears the removable drive mounted at `root`: 6 cleared, -1 something stayed (or the drive may
// not be cleared), -2 stopped, -3 the window was closed before a clear started.
int ClearDrive(const std::string& root, bool autoStart, bool unattended = false,
               const StopTest& stopRequested = {});

}  // namespace engine
