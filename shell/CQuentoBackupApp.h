#pragma once
// What a new process of the program does. Without arguments it becomes the running instance: it runs
// the hidden main window until the program ends. When one runs already it tells that one of the start
// (which opens its monitor when it has no tray to show) and ends at once.
// With arguments it is a launcher: it forwards its command word to the running instance, starting one
// first when none runs and waiting (bounded) until it is ready, and ends. A word sent while the
// running instance starts waits for it (bounded) rather than starting another; a "/Quit" whose wait
// runs out first is left with the starting instance as the end signal, which the instance keeps from
// its first moment and carries out as its quit once its start-up is complete. Its exit status:
// 0 done, 1 no instance could take the word, 2 a word the program does not know, 3 "/Quit" was sent
// but the running instance had not ended within kQuitWaitMs (kEndingWaitMs when it took the word),
// 4 "/QuitIfIdle" was refused: the running instance is busy and goes on, 5 (kStatusHomeHeld) another
// program holds the program home (seen from another runtime folder: another computer or log-in),
// or the start cannot have the home to itself (a private folder of the program that is a link or
// another user's, a lock file that cannot hold a lock), which a start says naming it (in a box too
// when it has no terminal: shell::TellHomeHeld).

#include <memory>
#include <string>

#include "engine/program/ProgramHomeLock.h"

class CQuentoMainDlg;
namespace shell {
class InstanceServer;
class QuitRoutes;
}

class CQuentoBackupApp {
public:
    // How long a launcher waits for the instance it started to be ready.
    static constexpr int kReadyTimeoutMs = 30000;
    // How long "/Quit" waits for the running instance to end: longer than a window's bound for a job
    // that does not stop (an archive window's read stuck on a share is left after 10 s), so that a
    // quit that ends within that bound is reported as ended. An instance that took the word and is
    // still ending then (its runs and restores stop, each flushing what it wrote) is waited for as
    // long as its end is allowed, kEndingWaitMs in all, and the launcher says so meanwhile.
    static constexpr int kQuitWaitMs = 15000;
    // The windows' bounds for their work's stop, then the runs' and restores'
    // (CQuentoMainDlg::kExitStopBound), and the logs' close.
    static constexpr int kEndingWaitMs = 90000;
    static constexpr int kConnectTimeoutMs = 2000;

    // The process's exit status. `argc`/`argv` as main got them; the QApplication is made here.
    int InitInstance(int argc, char** argv);

    // The running instance's end: the whole shut-down, then the program home's lock and the instance
    // lock are let go, so that no second instance starts while runs are still stopping or the logs
    // are still open.
    static void EndInstance(CQuentoMainDlg& mainWindow, shell::InstanceServer& server,
                            engine::ProgramHomeLock* homeLock = nullptr);

    // What ends the running instance from outside its windows (shell::QuitRoutes): the end of the
    // desktop session and SIGTERM, SIGHUP, SIGINT quit as "/Quit" does; a lost display ends the work
    // without windows (CQuentoMainDlg::EndWithoutWindows), lets the program home and the instance
    // lock go, and ends the process. Held while the main window runs; window thread.
    static std::unique_ptr<shell::QuitRoutes> RouteQuits(CQuentoMainDlg& mainWindow, shell::InstanceServer& server,
                                                         engine::ProgramHomeLock* homeLock = nullptr);

    // A start that found the program home held or unusable, its line written (ProgramHomeLock::Take,
    // CQuentoMainDlg::Start): where no terminal shows that line, the same text in a box, until the
    // person closes it. kStatusHomeHeld. `argc`/`argv` make the box's application when none is made
    // yet (shell::TellHomeHeld).
    static int RefuseHeldHome(const std::string& text, int argc = 0, char** argv = nullptr);

    static constexpr int kStatusQuitTimedOut = 3;
    static constexpr int kStatusBusy = 4;
    static constexpr int kStatusHomeHeld = engine::kExitHomeRefused;

private:
    int RunInstance(int argc, char** argv);
    // What a launcher ends with: its exit status, and a refusal on a held home (its line written)
    // for the caller to tell.
    struct LauncherEnd {
        int status = 0;
        std::string refusal = {};
    };
    LauncherEnd RunLauncher(int argc, char** argv, const std::string& commandLine);
};
