#pragma once
// What ends the program from outside its windows, each turned into the program's own end:
// - The end of the desktop session. The session manager's "die" comes to the application as a Quit
//   event (Qt's session management), which Qt would carry out by closing the windows itself and
//   giving up at the first one that refuses (a restore window while its restore stops): the program
//   then ran on. Here it is `quit`, the same quit as the launcher's "/Quit" and the tray's "Salir".
//   So is any other Quit event the application gets.
// - SIGTERM, SIGHUP and SIGINT: `quit` too, called on the window thread (the handler only writes to
//   a pipe the window thread watches). The pipe keeps what came before the routes were made: the
//   running instance catches the signals from its first moment, so one that came while it started
//   is its quit as soon as the routes are in place.
// - The loss of the display (the X server ended, a remote session cut). Qt's X11 platform ends the
//   process with exit() as soon as it finds its connection broken, from its event loop or from
//   Xlib's error handler, always after a warning: exit() then destroyed the program's static objects
//   under jobs still at work (a crash), and no log line was written. A warning on the window thread
//   while the connection is broken calls `displayLost` instead, which ends the program's work
//   without touching a window; the process then ends with kExitDisplayLost, running no destructor.
// One at a time in a process; made and destroyed on the window thread, after the application.

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace shell {

class QuitRoutes : public QObject {
public:
    // The status of a process whose display was lost (Qt's own for it).
    static constexpr int kExitDisplayLost = 1;

    QuitRoutes(std::function<void()> quit, std::function<void()> displayLost);
    // The signals and Qt's warnings go back to what they did before.
    ~QuitRoutes() override;
    QuitRoutes(const QuitRoutes&) = delete;
    QuitRoutes& operator=(const QuitRoutes&) = delete;

    // `displayLost`, then the process ends. Window thread.
    [[noreturn]] void EndForLostDisplay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignalled();

    std::function<void()> m_quit;
    std::function<void()> m_displayLost;
    QSocketNotifier* m_signals = nullptr;
};

}  // namespace shell
