#include "shell/CQuentoBackupApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

#include "shell/CQuentoMainDlg.h"
#include "shell/CommandWord.h"
#include "shell/InstanceChannel.h"

int CQuentoBackupApp::InitInstance(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine.append(i > 1 ? " " : "").append(argv[i]);
    if (commandLine.empty())
        return RunInstance(argc, argv);
    return RunLauncher(argc, argv, commandLine);
}

int CQuentoBackupApp::RunInstance(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("QuentoBackup"));
    CQuentoMainDlg mainWindow;
    shell::InstanceServer server([&mainWindow](const std::string& word) { return mainWindow.OnCommandWord(word); });
    if (!server.TakeInstanceLock()) {
        // A second start tells the running instance (an empty word) and ends silently.
        shell::SendCommandWord(std::string(), kConnectTimeoutMs);
        return 0;
    }
    mainWindow.Start([&server] {
        if (!server.Listen())
            std::fprintf(stderr, "QuentoBackup: cannot listen on %s\n", shell::ReadySocketPath().c_str());
    });
    const int status = app.exec();
    EndInstance(mainWindow, server);
    return status;
}

void CQuentoBackupApp::EndInstance(CQuentoMainDlg& mainWindow, shell::InstanceServer& server) {
    mainWindow.Shutdown();
    server.Close();
}

int CQuentoBackupApp::RunLauncher(int argc, char** argv, const std::string& commandLine) {
    QCoreApplication app(argc, argv);
    const std::string word = shell::TrimmedCommandWord(commandLine);
    const bool quit = word == shell::kQuitWord;
    auto report = [&word](shell::SendResult result) {
        if (result == shell::SendResult::Unknown) {
            std::fprintf(stderr, "Comando Descono [%s]\n", shell::PrintableWord(word).c_str());
            return 2;
        }
        return result == shell::SendResult::Sent ? 0 : 1;
    };
    // "/Quit" answers whether the instance it found has ended within the wait, whatever the channel said.
    auto reportQuit = [] {
        if (shell::WaitForInstanceEnd(kQuitWaitMs))
            return 0;
        std::fprintf(stderr, "QuentoBackup: the running program did not end within %d s\n", kQuitWaitMs / 1000);
        return kStatusQuitTimedOut;
    };
    if (shell::InstanceRunning()) {
        const shell::SendResult result = shell::SendCommandWord(word, kConnectTimeoutMs);
        if (quit)
            return reportQuit();
        if (result != shell::SendResult::NoInstance)
            return report(result);
    }
    // A quit request with no running instance does nothing (the untrimmed word is tested).
    if (shell::CommandWord(commandLine) == shell::kQuitWord)
        return 0;
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
        std::fprintf(stderr, "QuentoBackup: the program could not be started\n");
        return 1;
    }
    if (!shell::WaitForReadyInstance(kReadyTimeoutMs)) {
        std::fprintf(stderr, "QuentoBackup: the program did not get ready in time\n");
        return 1;
    }
    const shell::SendResult result = shell::SendCommandWord(word, kConnectTimeoutMs);
    if (quit && result == shell::SendResult::Sent)
        return reportQuit();
    return report(result);
}
