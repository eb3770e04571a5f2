#pragma once
// A desktop of its own for a test or the screenshot program: a virtual X server (Xvfb) on a display
// number it picks itself, a reparenting window manager (openbox) and, when asked, a tray host
// (trayer). Windows shown there get real frames, titles and placement, which the offscreen platform
// cannot give. Start it before the QApplication and hand `Display()` to Qt (`UseForQt`). Everything
// it started is ended when it goes.

#include <QProcess>
#include <QString>

#include <memory>

namespace testsupport {

class XDesktop {
public:
    explicit XDesktop(bool withTray = false);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // False when a part could not start; `Failure()` then says which and why.
    bool Started() const { return m_failure.isEmpty(); }
    QString Failure() const { return m_failure; }
    // ":N".
    QString Display() const { return m_display; }

    // Ends the X server at once (SIGKILL), as a display is lost: its clients' connections break.
    void KillServer();

    // Points the Qt application about to be made at this desktop (DISPLAY, the xcb platform); when
    // the desktop did not start, at the offscreen platform, so that a test can still report its skip.
    void UseForQt() const;

private:
    bool StartServer();
    bool StartWindowManager();
    bool StartTray();
    std::unique_ptr<QProcess> Launch(const QString& program, const QStringList& arguments);

    QString m_display;
    QString m_failure;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_tray;
};

}  // namespace testsupport
