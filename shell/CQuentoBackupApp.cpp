#include "shell/CQuentoBackupApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <cstdio>
#include <optional>

#include "gui/widgets/QtTranslation.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "restore/zipview/ZipProgressDialog.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/CommandWord.h"
#include "shell/HomeHeldNotice.h"
#include "shell/InstanceChannel.h"
#include "shell/QuitRoutes.h"
#include "platform/core/EndSignals.h"
#include "platform/core/Places.h"

// The launcher's wait covers what the instance's end may take after the quit: a restore window's
// stop, an archive window's job's, then the runs' and restores'.
static_assert(std::chrono::milliseconds(CQuentoBackupApp::kEndingWaitMs) >=
              CZkBkDiskRead::kStopBound + restore::ZipProgressDialog::kStopBound + CQuentoMainDlg::kExitStopBound +
                  std::chrono::seconds(5));

int CQuentoBackupApp::InitInstance(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine.append(i > 1 ? " " : "").append(argv[i]);
    if (commandLine.empty())
        return RunInstance(argc, argv);
    // A launcher's refusal is told once its core application has gone: the box needs one of its own.
    const LauncherEnd launched = RunLauncher(argc, argv, commandLine);
    if (!launched.refusal.empty())
        return RefuseHeldHome(launched.refusal, argc, argv);
    return launched.status;
}

int CQuentoBackupApp::RunInstance(int argc, char** argv) {
    // The end signals are caught from the first moment: one that comes while the program starts (the
    // session ends, a launcher's "/Quit" found it still starting) is kept in their pipe, and the quit
    // routes carry it out once the start-up is complete. A start that ends otherwise lets them go
    // first (its box of a refused home ends on a signal as any process does).
    platform::CatchEndSignals();
    // The lock before anything else: a launcher that looks while this process starts finds it.
    CQuentoMainDlg* window = nullptr;
    shell::InstanceServer server([&window](const std::string& word) {
        if (!window)
            return shell::WordAnswer::Unknown;
        if (word == shell::kQuitIfIdleWord) {
            if (!window->IsIdle())
                return shell::WordAnswer::Busy;
            return window->OnCommandWord(shell::kQuitWord) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        }
        return window->OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
    });
    const bool first = server.TakeInstanceLock();
    // The home next, before anything in it is read and before the display is opened: another
    // program may hold it from another runtime folder (another computer or log-in), which this
    // process's instance lock cannot see, and a start refused so ends with its own status even where
    // no display can be opened.
    engine::ProgramHomeLock homeLock(platform::ProgramHome());
    if (first && !homeLock.Take()) {
        platform::ReleaseEndSignals();
        return RefuseHeldHome(homeLock.RefusalText(), argc, argv);
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("QuentoBackup"));
    gui::InstallQtSpanish();
    if (!first) {
        // A second start tells the running instance (an empty word), once it listens, and ends silently;
        // asked to end already, it ends at once.
        if (!platform::ReleaseEndSignals())
            shell::SendWhenReady(std::string(), kReadyTimeoutMs);
        return 0;
    }
    CQuentoMainDlg mainWindow;
    window = &mainWindow;
    const bool started = mainWindow.Start([&server] {
        if (!server.Listen())
            std::fprintf(stderr, "QuentoBackup: no se pueden recibir órdenes en %s\n", shell::ReadySocketPath().c_str());
    });
    if (!started) {
        // A work folder of the home that the program must not use: said as a held home is.
        EndInstance(mainWindow, server, &homeLock);
        window = nullptr;
        platform::ReleaseEndSignals();
        return RefuseHeldHome(mainWindow.StartRefusal());
    }
    std::unique_ptr<shell::QuitRoutes> routes = RouteQuits(mainWindow, server, &homeLock);
    const int status = app.exec();
    EndInstance(mainWindow, server, &homeLock);
    routes.reset();
    window = nullptr;
    return status;
}

std::unique_ptr<shell::QuitRoutes> CQuentoBackupApp::RouteQuits(CQuentoMainDlg& mainWindow, shell::InstanceServer& server,
                                                                engine::ProgramHomeLock* homeLock) {
    // The quit is queued, as the launcher's word is: it closes windows, which the caller (a session
    // manager's message) may not expect.
    QPointer<CQuentoMainDlg> window(&mainWindow);
    return std::make_unique<shell::QuitRoutes>([window] {
                                                   QMetaObject::invokeMethod(window, &CQuentoMainDlg::Quit, Qt::QueuedConnection);
                                               },
                                               [&mainWindow, &server, homeLock] {
                                                   mainWindow.EndWithoutWindows();
                                                   if (homeLock)
                                                       homeLock->Release();
                                                   server.Close();
                                               });
}

int CQuentoBackupApp::RefuseHeldHome(const std::string& text, int argc, char** argv) {
    shell::TellHomeHeld(text, argc, argv);
    return kStatusHomeHeld;
}

void CQuentoBackupApp::EndInstance(CQuentoMainDlg& mainWindow, shell::InstanceServer& server,
                                   engine::ProgramHomeLock* homeLock) {
    mainWindow.Shutdown();
    // The home before the instance lock: a launcher that saw this instance end may start the next.
    if (homeLock)
        homeLock->Release();
    server.Close();
}

namespace {

// The launcher's status for what the running instance made of its word, said on standard error.
int ReportSent(const std::string& word, shell::SendResult result) {
    switch (result) {
    case shell::SendResult::Sent: return 0;
    case shell::SendResult::Unknown:
        std::fprintf(stderr, "Comando Descono [%s]\n", shell::PrintableWord(word).c_str());
        return 2;
    case shell::SendResult::Busy:
        std::fprintf(stderr, "QuentoBackup: el programa en marcha está ocupado y sigue en marcha\n");
        return CQuentoBackupApp::kStatusBusy;
    case shell::SendResult::NoAnswer:
        std::fprintf(stderr, "QuentoBackup: el programa en marcha no respondió\n");
        return 1;
    case shell::SendResult::NoInstance: break;
    }
    return 1;
}

// A quit answers whether the instance it found has ended within the wait, whatever the channel
// said; a refused one, that it goes on. An instance that took the word is ending: while its runs
// and restores stop, the launcher waits for it as long as its end may take, and says so.
int ReportQuit(const std::string& word, shell::SendResult result) {
    if (result == shell::SendResult::Busy)
        return ReportSent(word, result);
    if (shell::WaitForInstanceEnd(CQuentoBackupApp::kQuitWaitMs))
        return 0;
    const bool sent = result == shell::SendResult::Sent;
    const int waitedMs = sent ? CQuentoBackupApp::kEndingWaitMs : CQuentoBackupApp::kQuitWaitMs;
    if (sent) {
        std::fprintf(stderr, "QuentoBackup: el programa en marcha detiene sus tareas; se espera a que termine, hasta %d s\n",
                     CQuentoBackupApp::kEndingWaitMs / 1000);
        if (shell::WaitForInstanceEnd(CQuentoBackupApp::kEndingWaitMs - CQuentoBackupApp::kQuitWaitMs)) {
            std::fprintf(stderr, "QuentoBackup: el programa en marcha terminó\n");
            return 0;
        }
    }
    std::fprintf(stderr, "QuentoBackup: el programa en marcha no terminó en %d s\n", waitedMs / 1000);
    return CQuentoBackupApp::kStatusQuitTimedOut;
}

// Starts the instance (no instance took the word) and sends it `word` once it listens.
int StartInstanceWithWord(const std::string& word, bool quit) {
    qint64 started = 0;
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QString(), &started)) {
        std::fprintf(stderr, "QuentoBackup: no se pudo iniciar el programa\n");
        return 1;
    }
    switch (shell::WaitForStartedInstance(static_cast<uint32_t>(started), CQuentoBackupApp::kReadyTimeoutMs)) {
    case shell::StartedInstance::Ready: break;
    case shell::StartedInstance::Ended:
        // It said why on this standard error (a refused home, say) before it ended.
        std::fprintf(stderr, "QuentoBackup: el programa terminó al iniciarse, sin quedar listo\n");
        return 1;
    case shell::StartedInstance::NotReadyInTime:
        if (word == shell::kQuitWord && shell::AskStartingInstanceToEnd())
            return ReportQuit(word, shell::SendResult::Sent);
        std::fprintf(stderr, "QuentoBackup: el programa no estuvo listo a tiempo\n");
        return 1;
    }
    const shell::SendResult result = shell::SendCommandWord(word, CQuentoBackupApp::kConnectTimeoutMs);
    if (quit && result != shell::SendResult::NoInstance)
        return ReportQuit(word, result);
    return ReportSent(word, result);
}

}  // namespace

CQuentoBackupApp::LauncherEnd CQuentoBackupApp::RunLauncher(int argc, char** argv, const std::string& commandLine) {
    QCoreApplication app(argc, argv);
    const std::string word = shell::TrimmedCommandWord(commandLine);
    const bool quit = word == shell::kQuitWord || word == shell::kQuitIfIdleWord;
    // An instance that runs, or is still starting, takes the word once it listens. One still starting
    // when the wait runs out is left the quit as its end signal, which it carries out once started.
    auto sendToInstance = [&]() -> std::optional<int> {
        if (!shell::InstanceRunning() && !shell::InstanceStarting())
            return std::nullopt;
        shell::SendResult result = shell::SendWhenReady(word, kReadyTimeoutMs);
        if (word == shell::kQuitWord && result == shell::SendResult::NoInstance && shell::AskStartingInstanceToEnd())
            result = shell::SendResult::Sent;
        if (quit)
            return ReportQuit(word, result);
        if (result != shell::SendResult::NoInstance)
            return ReportSent(word, result);
        return std::nullopt;
    };
    if (const std::optional<int> status = sendToInstance())
        return {*status};
    // A quit request with no running instance does nothing (the untrimmed word is tested).
    const std::string untrimmed = shell::CommandWord(commandLine);
    if (untrimmed == shell::kQuitWord || untrimmed == shell::kQuitIfIdleWord)
        return {0};
    // A program that holds the home from another runtime folder cannot take the word, and a
    // program started here would refuse the home. The instance of this runtime folder takes its
    // own lock before the home: one that began since it was looked for holds both, and takes the
    // word.
    if (std::string held = engine::ProgramHomeHeldByOther(platform::ProgramHome()); !held.empty()) {
        if (const std::optional<int> status = sendToInstance())
            return {*status};
        std::fprintf(stderr, "%s\n", held.c_str());
        return {kStatusHomeHeld, std::move(held)};
    }
    return {StartInstanceWithWord(word, quit)};
}
