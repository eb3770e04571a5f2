#pragma once
// The program's main window. The user never sees it: it owns every program-wide object (the
// window-layout store, and through the program core the main configuration, the two logs, the error
// counter, the archive index and the project manager with its run controls), so Start is the
// program's start-up and Shutdown its end.
// While the program runs it is the hub of the windows: tray icon, the one-second timer (clock, error
// warning, the scheduler's tick), the commands of the tray menu, of the task monitor and of
// launchers, and the results that backup runs hand over. Window thread only.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QDialog>
#include <QPointer>

#include "engine/notices/CBkResultMsgItem.h"
#include "engine/program/ProgramCore.h"
#include "platform/core/Time.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/tasks/CBkRunStarter.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/ErrorWarningSchedule.h"
#include "shell/settings/StartupPlaces.h"
#include "shell/LogView.h"

class CBkProjectManager;
class CIniFile;

class CZkBkConfig;
class CZkBkErrorWarnDlg;
class CZkBkMonitorDlg;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace shell {
class QtPrompter;
}

class CQuentoMainDlg : public QDialog {
    Q_OBJECT
public:
    // Commands the main window takes from the tray, the monitor and launchers.
    enum Command {
        kHide = 104,
        kMonitorClosed = 108,
        kLogViewClosed = 112,
        kLogViewerClosed = 112,
        kAbout = 32771,
        kShowMonitor = 32772,
        kAppExit = 32773,
        kWebPage = 32784,
        kBackupLog = 32787,
        kConfigLog = 32788,
        kConfiguration = 32789,
        kQuickStart = 32826,
        kHelpIndex = 57666,
    };
    // How long exit waits for the running backups it stopped, all together.
    static constexpr std::chrono::seconds kExitStopBound{60};

    // The runs are the engine's backup runs unless another starter is given.
    explicit CQuentoMainDlg(QWidget* parent = nullptr, std::unique_ptr<CBkRunStarter> starter = nullptr);
    ~CQuentoMainDlg() override;

    // The start-up sequence; `ready` is called at its end (the launcher's ready signal). False, with
    // the reason on standard error, when the program home cannot be used (a private folder of the
    // program that is a link or another user's): nothing else has started.
    bool Start(std::function<void()> ready = {});
    // What a Start that returned false wrote on standard error.
    const std::string& StartRefusal() const { return m_startRefusal; }
    // The shutdown sequence; runs once.
    void Shutdown();
    // The end when the display is gone (shell::QuitRoutes), touching no window: every wait for a
    // person ends, the runs, restores and archive windows' jobs are asked to stop and waited for (at
    // most kExitStopBound; a shut-down that was stopping them already is waited for instead), and
    // the logs are closed with their end lines. Nothing is destroyed (the windows' own threads may
    // still read what they show): the caller then ends the process at once. Window thread.
    void EndWithoutWindows();

    // Acts on a launcher's command word; false for a word the program does not know. The empty word is
    // another plain start of the program.
    bool OnCommandWord(const std::string& word);
    // Nothing in progress that a quit would end: no backup or restore runs, and no window is open but
    // the task monitor and the log viewer, which only show the state.
    bool IsIdle() const;
    // Acts on a Command: the tray menu's, one the monitor routes here, or one queued by the window
    // itself. Window thread only.
    void OnCommand(int command);

    // The error warning's mode and delay, read under the configuration's lock.
    std::pair<projects::ErrorWarningMode, int> ErrorWarningSettings() const;
    void UpdateErrorMsgSchedule(bool atStart);
    void CheckErrorWarning();
    void OnShowMonitor();
    // The configuration sheet on a copy; OK assigns it under the lock, moves the archive index to
    // the new backup folder (keeping the old one when it cannot), saves and applies it. Cancel
    // brings over only the template list when templates changed.
    void OnConfiguration();
    // Stores the settings sheet's copy into the live configuration and its file, and moves the
    // archive index to the copy's backup folder; on a failure both stay as they were.
    platform::Status StoreConfiguration(const CZkBkConfig& edited);
    // Where the start-up page keeps the program's desktop entries (tests point it elsewhere).
    StartupPlaces m_startupPlaces = StartupPlaces::ForThisUser();
    // "Salir": asks when backups run, then quits as the launcher's "/Quit" does (Quit).
    void OnAppExit();
    // The program's quit, whatever asked for it: every window closes (gui::QuitProgram) and the
    // event loops end; the shut-down then stops every run and restore at once, bounded by
    // kExitStopBound, while the window thread still handles its events.
    void Quit();
    void OnShowResultMessage(std::unique_ptr<CBkResultMsgItem> item);
    void OnViewResultLog(std::unique_ptr<CBkResultMsgItem> item);
    void OnViewBackupLog();

    // Shows a log in the log viewer (ShowLogView unless replaced); empty, a request shows nothing (and
    // the error count, which only a shown backup log resets, stays).
    std::function<void(const std::string& path, const platform::Time* start)> m_showLogView;
    // Opens the one log viewer, or brings it to the front, on `path` from `start` (null: the last 7 days).
    void ShowLogView(const std::string& path, const platform::Time* start);
    LogView* LogViewer() const { return m_logView.data(); }

    CBkProjectManager* ProjectManager() const { return m_core.ProjectManager(); }
    CZkBkConfig* Config() const { return m_core.Config(); }
    CZkErrorCounter& ErrorCounter() { return m_core.ErrorCounter(); }
    CZkBkMonitorDlg* Monitor() const { return m_monitor.data(); }
    CZkBkErrorWarnDlg* ErrorWarning() const { return m_errorWarning; }
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    const shell::ErrorWarningSchedule& ErrorWarningPlan() const { return m_errorWarningSchedule; }
    const std::string& ProgramFolder() const { return m_programFolder; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTimer();
    void UpdateClock();
    void AddTrayIcon();
    void OnHideMainWindow();
    // Where the program's dialogs open: on the monitor while it is open, else on the screen.
    QWidget* DialogOwner() const;

    QLabel* m_stcClock;
    std::unique_ptr<CIniFile> m_pSettings;
    // Handed to the program core at start-up.
    std::unique_ptr<CBkRunStarter> m_starter;
    engine::ProgramCore m_core;
    shell::ErrorWarningSchedule m_errorWarningSchedule;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_timer = nullptr;
    std::shared_ptr<shell::QtPrompter> m_prompter;
    QPointer<CZkBkMonitorDlg> m_monitor;
    QPointer<LogView> m_logView;
    CZkBkErrorWarnDlg* m_errorWarning = nullptr;
    std::string m_programFolder;
    std::string m_startRefusal;
    bool m_started = false;
    bool m_shutDown = false;
    // Where the stop of the runs is: the shut-down stops them on another thread while the window
    // thread handles its events, and a display lost meanwhile waits for that stop.
    enum class RunsStop { NotAsked, Stopping, Stopped };
    std::atomic<RunsStop> m_runsStop{RunsStop::NotAsked};
};
