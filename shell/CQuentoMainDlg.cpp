#include "shell/CQuentoMainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "common/CIniFile.h"
#include "common/CVersionInfo.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/ProgramTextTable.h"
#include "common/ScrambleKey.h"
#include "common/SpanishErrors.h"
#include "gui/widgets/HelpPages.h"
#include "gui/widgets/MessageBox.h"
#include "gui/widgets/OpenWindows.h"
#include "gui/widgets/ProgramQuit.h"
#include "gui/widgets/QueuedCall.h"
#include "gui/widgets/WindowLayout.h"
#include "gui/discs/QtDiscWindows.h"
#include "engine/notices/ResultMessageSink.h"
#include "engine/program/ProgramHomeLock.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/config/StaleTempFiles.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CZkBkAboutDlg.h"
#include "shell/CZkBkErrorWarnDlg.h"
#include "shell/CZkBkMonitorDlg.h"
#include "shell/CZkBkResultMsg.h"
#include "shell/CommandWord.h"
#include "shell/ProgramIcon.h"
#include "shell/settings/CConfigDialog.h"
#include "shell/QtPrompter.h"

namespace {

// Hands the results of runs to the main window on its own thread.
class QtResultMessageSink : public engine::ResultMessageSink {
public:
    explicit QtResultMessageSink(CQuentoMainDlg* window) : m_window(window) {}
    void PostResultMessage(std::unique_ptr<CBkResultMsgItem> item) override {
        QPointer<CQuentoMainDlg> window = m_window;
        gui::PostQueuedCall(window.data(), [window, owned = std::move(item)]() mutable {
            if (window)
                window->OnShowResultMessage(std::move(owned));
        });
    }

private:
    QPointer<CQuentoMainDlg> m_window;
};

// Runs work that may wait long on a thread of its own while the window thread goes on handling its
// events, and returns when the work is done.
void RunOffWindowThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    worker.join();
}

std::string OsVersionLine() {
    int major = 0;
    int minor = 0;
    std::sscanf(QSysInfo::kernelVersion().toStdString().c_str(), "%d.%d", &major, &minor);
    return common::FillProgramText(80, {std::to_string(major), std::to_string(minor)});
}

}  // namespace

CQuentoMainDlg::CQuentoMainDlg(QWidget* parent, std::unique_ptr<CBkRunStarter> starter)
    : QDialog(parent), m_starter(std::move(starter)) {
    setWindowTitle(QString::fromUtf8("Corvane Diálogo"));
    // Every window of the program shows the program's icon in its title.
    QApplication::setWindowIcon(shell::ProgramIcon());
    auto* hide = new QPushButton(QStringLiteral("Ocultar"), this);
    hide->setDefault(true);
    auto* open = new QPushButton(QStringLiteral("Abrir Monitor"), this);
    m_stcClock = new QLabel(this);
    m_stcClock->setAlignment(Qt::AlignCenter);
    m_stcClock->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 0);"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Hora actual:"), this));
    layout->addWidget(m_stcClock);
    layout->addWidget(new QLabel(QString::fromUtf8(
        "Esta es la ventana principal de Corvane, ¡No la cierres mientras se ejecuta el programa!"), this));
    layout->addWidget(open);
    layout->addWidget(hide);
    connect(hide, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(open, &QPushButton::clicked, this, &CQuentoMainDlg::OnShowMonitor);
    m_showLogView = [this](const std::string& path, const platform::Time* start) { ShowLogView(path, start); };
}

CQuentoMainDlg::~CQuentoMainDlg() { Shutdown(); }

bool CQuentoMainDlg::Start(std::function<void()> ready) {
    if (m_started)
        return true;
    m_started = true;
    if (const platform::Status home = m_core.OpenHome(platform::ProgramHome()); !home) {
        m_startRefusal = engine::PrivateFolderRefusedText(home.GetError());
        std::fprintf(stderr, "%s\n", m_startRefusal.c_str());
        return false;
    }
    setWindowIcon(shell::ProgramIcon());
    m_programFolder = platform::ProgramHome() + "/";
    m_prompter = std::make_shared<shell::QtPrompter>();
    platform::ui::InstallPrompter(m_prompter);
    m_pSettings = gui::CreateAppSettings();
    // saved at the end into the home held since the start, wherever its path leads by then
    m_pSettings->SaveIn(m_core.HomeFolder());
    gui::SetAppSettings(m_pSettings.get());
    // Reads the backup log's time before the start lines touch it.
    UpdateErrorMsgSchedule(true);
    m_core.OpenLogs(QCoreApplication::applicationFilePath().toStdString(), OsVersionLine());
    engine::InstallResultMessageSink(std::make_shared<QtResultMessageSink>(this));
    engine::InstallDiscWindows(std::make_shared<QtDiscWindows>());
    m_core.StartProjects(std::move(m_starter));

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CQuentoMainDlg::OnTimer);
    m_timer->start();
    UpdateClock();
    AddTrayIcon();
    if (m_core.IsFirstStart()) {
        QMetaObject::invokeMethod(this, [this] { OnCommand(kShowMonitor); }, Qt::QueuedConnection);
        // The quick start opens with the monitor when its page is installed; no message otherwise.
        QMetaObject::invokeMethod(this, [] { gui::OpenHelpPage(gui::kHelpQuickStart); }, Qt::QueuedConnection);
    }
    if (ready)
        QMetaObject::invokeMethod(this, ready, Qt::QueuedConnection);
    return true;
}

void CQuentoMainDlg::Shutdown() {
    if (!m_started || m_shutDown)
        return;
    m_shutDown = true;
    if (m_timer)
        m_timer->stop();
    if (m_prompter)
        m_prompter->Shutdown();
    if (m_monitor)
        m_monitor->close();
    // The viewer keeps its place in the store before the store goes, and its search ends here.
    if (m_logView) {
        m_logView->close();
        delete m_logView.data();
    }
    delete m_errorWarning;
    m_errorWarning = nullptr;
    // Runs end while the window thread still answers: a run that waits for a window is let go.
    if (m_core.ProjectManager()) {
        m_runsStop = RunsStop::Stopping;
        RunOffWindowThread([this] {
            m_core.StopRuns(std::chrono::duration_cast<std::chrono::milliseconds>(kExitStopBound));
            m_runsStop = RunsStop::Stopped;
        });
    }
    engine::InstallResultMessageSink(nullptr);
    engine::InstallDiscWindows(nullptr);
    platform::ui::InstallPrompter(std::make_shared<platform::ui::UnattendedPrompter>());
    if (m_pSettings) {
        m_pSettings->Save();
        gui::SetAppSettings(nullptr);
        m_pSettings.reset();
    }
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
    m_core.Close();
}

void CQuentoMainDlg::EndWithoutWindows() {
    if (!m_started)
        return;
    // No event is handled from now on: the timer and the windows stay as they are.
    m_shutDown = true;
    if (m_prompter)
        m_prompter->EndWaits();
    // The monitor's thread walks the project manager, which the runs' stop lets go.
    if (m_monitor)
        m_monitor->StopMonitorThread();
    RunsStop expected = RunsStop::NotAsked;
    if (m_runsStop.compare_exchange_strong(expected, RunsStop::Stopping)) {
        m_core.StopRuns(std::chrono::duration_cast<std::chrono::milliseconds>(kExitStopBound));
        m_runsStop = RunsStop::Stopped;
    } else {
        // The shut-down's own stop, on its thread, ends within the same bound.
        const auto deadline = std::chrono::steady_clock::now() + kExitStopBound + std::chrono::seconds(5);
        while (m_runsStop != RunsStop::Stopped && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_runsStop != RunsStop::Stopped)
            return;
    }
    m_core.CloseLogsForExit();
}

bool CQuentoMainDlg::OnCommandWord(const std::string& word) {
    // Words that come while the program ends are answered (the instance lock is held to the end) but
    // open nothing.
    if (m_shutDown)
        return true;
    if (word.empty()) {
        // Another plain start (the desktop entry's): without a tray icon to turn to, the user would
        // see nothing, so the monitor opens.
        if (!m_tray)
            OnCommand(kShowMonitor);
        return true;
    }
    if (word == shell::kShowMonitorWord) {
        OnCommand(kShowMonitor);
    } else if (word == shell::kQuitWord) {
        QMetaObject::invokeMethod(this, &CQuentoMainDlg::Quit, Qt::QueuedConnection);
    } else if (word == shell::kDemoWord) {
        OnCommand(kShowMonitor);
        OnCommand(kQuickStart);
    } else if (word == shell::kManualStartWord) {
        QMessageBox* box = gui::MakeMessageBox(
            QMessageBox::Question, QStringLiteral("Confirmar"),
            QString::fromUtf8("\"Corvane Inicio \" is already started.\rDesea abrir el \"Monitor de Tareas\" ?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, DialogOwner());
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int answer) {
            if (answer == QMessageBox::Yes)
                OnCommand(kShowMonitor);
        });
        box->open();
    } else {
        // The word is anyone's: it cannot start a log line of its own nor bring markup into the box.
        const std::string text = "Comando Descono [" + shell::PrintableWord(word) + "]";
        m_core.BackupLog().AddLine("#W#Comando Descono [" + word + "]");  // the log escapes it as the box does
        m_core.BackupLog().Flush();
        QMessageBox* box = gui::MakeMessageBox(QMessageBox::Critical, QStringLiteral("Error"),
                                                  QString::fromStdString(text), QMessageBox::Ok, DialogOwner());
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    return true;
}

bool CQuentoMainDlg::IsIdle() const {
    if (const CBkProjectManager* projects = ProjectManager(); projects && !projects->DescribeOtherWork().empty())
        return false;
    // The tray icon, menus and tool tips are top-level widgets too, but no window a person has open.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [this](const QWidget* window) {
        return gui::IsWindowAPersonHasOpen(window) && window != this && window != m_monitor.data() &&
               window != m_logView.data();
    });
}

void CQuentoMainDlg::OnCommand(int command) {
    // A command queued before the shut-down (the monitor shown when there is no tray) may arrive
    // while it waits for the runs, when the project manager is going on another thread.
    if (m_shutDown && command != kMonitorClosed)
        return;
    switch (command) {
    case kHide: OnHideMainWindow(); break;
    case kMonitorClosed: m_monitor = nullptr; break;
    case kLogViewClosed:
        m_logView = nullptr;
        if (m_monitor)
            m_monitor->activateWindow();
        break;
    case kAbout: {
        CZkBkAboutDlg about(DialogOwner());
        gui::PlaceDialog(&about, DialogOwner());
        about.m_openWebPage = [this] {
            QMetaObject::invokeMethod(this, [this] { OnCommand(kWebPage); }, Qt::QueuedConnection);
        };
        about.exec();
        break;
    }
    case kShowMonitor: OnShowMonitor(); break;
    case kAppExit: OnAppExit(); break;
    case kWebPage: QDesktopServices::openUrl(QUrl(QString::fromStdString(common::GetProgramText(29)))); break;
    case kBackupLog: OnViewBackupLog(); break;
    case kConfigLog:
        if (m_showLogView)
            m_showLogView(m_core.ProgramPath("config.log"), nullptr);
        break;
    case kConfiguration: OnConfiguration(); break;
    case kQuickStart: gui::ShowHelp(gui::kHelpQuickStart, DialogOwner()); break;
    case kHelpIndex: gui::ShowHelp(gui::kHelpIndex, DialogOwner()); break;
    default: break;
    }
}

void CQuentoMainDlg::OnHideMainWindow() { hide(); }

void CQuentoMainDlg::OnConfiguration() {
    CZkBkConfig* live = m_core.Config();
    if (!live)
        return;
    // The sheet edits a copy; the live configuration's lock is held only while the copy is stored,
    // never while the sheet waits for the user.
    CZkBkConfig copy(*live);
    // The projects that ask for mail, which a change of the mail account may leave without it.
    std::vector<shell::MailingProject> mailing;
    if (CBkProjectManager* manager = m_core.ProjectManager()) {
        std::lock_guard lock(manager->GetListLock());
        for (const std::shared_ptr<CBkRunControl>& control : manager->GetRunControls()) {
            const CBkProjectActions& actions = control->GetProject()->Actions;
            if (actions.bOnErrorEMail || actions.bOnWarningEMail || actions.bOnCompleteEMail)
                mailing.push_back({control->GetProject()->GetName(), actions.sNotifyEMail});
        }
    }
    CConfigDialog sheet(QStringLiteral("Configurar Corvane"), &copy, shell::ProgramIcon(), DialogOwner(), 0,
                        m_startupPlaces, [&] { return StoreConfiguration(copy); }, std::move(mailing));
    const bool confirmed = sheet.exec() == QDialog::Accepted;
    const bool templatesChanged = sheet.IsChanged();
    if (!confirmed && templatesChanged) {
        std::lock_guard<std::recursive_mutex> hold(live->GetLock());
        live->ProjectTypes = copy.ProjectTypes;
    }
    if (templatesChanged && m_monitor)
        m_monitor->RebuildFileTypeChoosers();
    if (!confirmed)
        return;
    UpdateErrorMsgSchedule(false);
    if (m_core.ProjectManager())
        m_core.ProjectManager()->ApplyConfiguration(false);
}

platform::Status CQuentoMainDlg::StoreConfiguration(const CZkBkConfig& edited) {
    CZkBkConfig* live = m_core.Config();
    std::lock_guard<std::recursive_mutex> hold(live->GetLock());
    const CZkBkConfig before(*live);
    CBkArchiveIndex* index = m_core.ArchiveIndex();
    if (index && !index->ChangeLocation(edited.BackupFolder))
        return platform::Error("", "",
                               "No se puede usar la carpeta de copias \"" + edited.BackupFolder + "\": " + common::SpanishErrorText(index->GetError()));
    live->Assign(edited);
    if (!live->Save()) {
        // Memory keeps what the file holds: the old settings, and the index at the old folder.
        const platform::Error failed = live->GetError();
        live->Assign(before);
        if (index)
            (void)index->ChangeLocation(before.BackupFolder);
        return failed;
    }
    return {};
}

void CQuentoMainDlg::closeEvent(QCloseEvent* event) {
    // Closing the hidden window ends the program, as the exit command does without its question.
    event->ignore();
    QMetaObject::invokeMethod(this, &CQuentoMainDlg::Quit, Qt::QueuedConnection);
}

void CQuentoMainDlg::OnTimer() {
    UpdateClock();
    CheckErrorWarning();
    if (m_core.ProjectManager())
        m_core.ProjectManager()->OnTimer();
}

void CQuentoMainDlg::UpdateClock() { m_stcClock->setText(QString::fromStdString(platform::Time::Now().Format("%H:%M:%S"))); }

void CQuentoMainDlg::AddTrayIcon() {
    if (m_tray)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray the monitor is the program's visible face.
        QMetaObject::invokeMethod(this, [this] { OnCommand(kShowMonitor); }, Qt::QueuedConnection);
        return;
    }
    m_trayMenu = new QMenu(this);
    QAction* monitor = m_trayMenu->addAction(QStringLiteral("Administrador de Tareas"));
    QFont bold = monitor->font();
    bold.setBold(true);
    monitor->setFont(bold);
    m_trayMenu->setDefaultAction(monitor);
    QAction* log = m_trayMenu->addAction(QStringLiteral("Backup Log"));
    log->setEnabled(static_cast<bool>(m_showLogView));
    QAction* about = m_trayMenu->addAction(QStringLiteral("Acerca de..."));
    m_trayMenu->addSeparator();
    QAction* exit = m_trayMenu->addAction(QStringLiteral("Salir"));
    connect(monitor, &QAction::triggered, this, [this] { OnCommand(kShowMonitor); });
    connect(log, &QAction::triggered, this, [this] { OnCommand(kBackupLog); });
    connect(about, &QAction::triggered, this, [this] { OnCommand(kAbout); });
    connect(exit, &QAction::triggered, this, [this] { OnCommand(kAppExit); });

    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(QString::fromStdString(common::GetProgramText(52).substr(0, 63)));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            OnCommand(kShowMonitor);
    });
    m_tray->show();
}

void CQuentoMainDlg::OnShowMonitor() {
    if (!m_monitor) {
        CZkBkMonitorDlg::Context context;
        context.services = engine::ProgramServices(m_core);
        context.routeToMain = [this](int command) {
            QMetaObject::invokeMethod(this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
        };
        context.closed = [this] {
            shell::QtPrompter::SetOwnerWindow(nullptr);
            OnCommand(kMonitorClosed);
        };
        auto* monitor = new CZkBkMonitorDlg(std::move(context));
        monitor->setAttribute(Qt::WA_DeleteOnClose);
        m_monitor = monitor;
        shell::QtPrompter::SetOwnerWindow(monitor);
        QRect rect;
        bool maximized = false;
        if (gui::LoadWindowPlacement(rect, m_pSettings.get(), "BkMonitor", &maximized))
            gui::RestoreWindowPlacement(monitor, m_pSettings.get(), "BkMonitor");
        else
            gui::PlaceDialog(monitor, nullptr);
        if (maximized)
            monitor->showMaximized();
        else
            monitor->show();
    }
    if (m_monitor->isMinimized())
        m_monitor->showNormal();
    m_monitor->raise();
    m_monitor->activateWindow();
    m_monitor->update();
}

void CQuentoMainDlg::OnAppExit() {
    const int running = m_core.ProjectManager() ? m_core.ProjectManager()->GetRunningCount() : 0;
    if (running > 0) {
        if (gui::AskMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                  QString::asprintf("%d task(s) is executed now. Stop it and exit?", running),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  DialogOwner()) != QMessageBox::Yes)
            return;
    }
    Quit();
}

void CQuentoMainDlg::Quit() {
    if (m_shutDown)
        return;
    gui::QuitProgram(this);
}

std::pair<projects::ErrorWarningMode, int> CQuentoMainDlg::ErrorWarningSettings() const {
    std::lock_guard lock(m_core.Config()->GetLock());
    return {m_core.Config()->iErrorMsg, m_core.Config()->nErrMsgDelay};
}

void CQuentoMainDlg::UpdateErrorMsgSchedule(bool atStart) {
    const auto [mode, minutes] = ErrorWarningSettings();
    std::optional<platform::Time> logTime;
    if (const auto info = platform::QueryPath(m_core.ProgramPath("backup.log")); info && info->kind == platform::PathInfo::Kind::File)
        logTime = platform::Time(info->mtimeSeconds);
    m_errorWarningSchedule = shell::PlanErrorWarning(mode, minutes, atStart, platform::Time::Now(), logTime);
}

void CQuentoMainDlg::CheckErrorWarning() {
    if (!m_errorWarningSchedule.scheduled || !m_core.Config())
        return;
    const platform::Time now = platform::Time::Now();
    if (now < m_errorWarningSchedule.due)
        return;
    const auto [mode, minutes] = ErrorWarningSettings();
    const int count = m_core.ErrorCounter().Get();
    const shell::ErrorWarningCheck check = shell::CheckErrorWarning(m_errorWarningSchedule, mode, minutes, now, count);
    m_errorWarningSchedule = check.next;
    if (!check.show)
        return;
    // A new warning takes the place of the last one, where the user left it.
    auto* warning = new CZkBkErrorWarnDlg(count, [this] {
        QMetaObject::invokeMethod(this, [this] { OnCommand(kBackupLog); }, Qt::QueuedConnection);
    });
    gui::PlaceDialog(warning, DialogOwner());
    if (m_errorWarning) {
        warning->move(m_errorWarning->pos());
        delete m_errorWarning;
    }
    m_errorWarning = warning;
    m_errorWarning->show();
    m_errorWarning->raise();
    m_errorWarning->activateWindow();
}

void CQuentoMainDlg::ShowLogView(const std::string& path, const platform::Time* start) {
    if (!m_logView) {
        m_logView = new LogView([this] { return ProjectManager() ? ProjectManager()->GetProjectNames() : std::vector<std::string>(); },
                                [this] { OnCommand(kLogViewClosed); });
    }
    if (m_logView->isMinimized())
        m_logView->showNormal();
    m_logView->show();
    m_logView->raise();
    m_logView->activateWindow();
    // The program's logs are read through its home held since the start, as they are written.
    const platform::HeldFolder& home = m_core.HomeFolder();
    const bool inHome = home.IsOpen() && home.PathOf(common::GetFileNameExt(path)) == path;
    m_logView->SetLogFile(path, start, inHome ? home : platform::HeldFolder());
}

void CQuentoMainDlg::OnViewBackupLog() {
    platform::Time since;
    const int count = m_core.ErrorCounter().Get(&since);
    // The count goes only when the user sees the log that holds the errors.
    if (!m_showLogView)
        return;
    m_showLogView(m_core.ProgramPath("backup.log"), count >= 1 ? &since : nullptr);
    m_core.ErrorCounter().Reset();
}

void CQuentoMainDlg::OnShowResultMessage(std::unique_ptr<CBkResultMsgItem> item) {
    if (!item)
        return;
    const platform::Time time = item->time;
    const bool noTime = time == platform::Time::Empty();
    QPointer<CQuentoMainDlg> self(this);
    ShowResultMessage(item->title, item->text, noTime ? nullptr : &time, this,
                      [self](std::unique_ptr<CBkResultMsgItem> record) {
                          CBkResultMsgItem* raw = record.release();
                          QMetaObject::invokeMethod(self.data(), [self, raw] {
                              std::unique_ptr<CBkResultMsgItem> owned(raw);
                              if (self)
                                  self->OnViewResultLog(std::move(owned));
                          }, Qt::QueuedConnection);
                      },
                      DialogOwner());
}

void CQuentoMainDlg::OnViewResultLog(std::unique_ptr<CBkResultMsgItem> item) {
    if (!item)
        return;
    const bool noTime = item->time == platform::Time::Empty();
    if (m_showLogView)
        m_showLogView(m_core.ProgramPath("backup.log"), noTime ? nullptr : &item->time);
}

QWidget* CQuentoMainDlg::DialogOwner() const { return m_monitor.data(); }
