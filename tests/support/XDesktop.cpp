/*
 * Brings up an X server, a window manager and optionally a tray as child processes, in that order,
 * because the later ones are clients of the first. Launch starts each one and passes on the
 * display number once StartServer has learned it. WaitForLine holds the start back until the
 * server and the window manager report on their standard output that they are ready. A step that
 * fails leaves its reason in m_failure, which Started tests, and UseForQt picks Qt's platform
 * accordingly.
 */
#include "tests/support/XDesktop.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace testsupport {

namespace {

// Limits the launch and the wait for the ready line separately, so the server may take up to 30
// seconds in all.
constexpr int kDesktopStartTimeoutMs = 15000;

// Reads the process's standard output until a line satisfies `done`, the process ends or the
// time-out passes; returns that line, or an empty string.
template <typename Done>
QString WaitForLine(QProcess& process, Done done) {
    QByteArray pending;
    // One deadline for the whole wait: output that never satisfies `done` cannot extend it.
    const QDeadlineTimer deadline(kDesktopStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are looked at first, as waitForReadyRead reports only new data.
        if (process.canReadLine() || process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // Lines that do not satisfy `done` are consumed and lost; those after the match stay
            // in the process's buffer.
            while (process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                if (done(line))
                    return line;
            }
        } else if (process.state() == QProcess::NotRunning) {
            break;
        }
    }
    return QString();
}

QString MissingProgram(const QString& program) {
    return program + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
}

// Asks first and kills after five seconds. A null pointer or an ended process is accepted, so it
// suits a desktop that started only in part.
void Stop(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

}  // namespace

XDesktop::XDesktop(bool withTray) {
    // Each step runs only if the one before succeeded, so m_failure keeps the first reason.
    if (StartServer() && StartWindowManager() && withTray)
        StartTray();
}

XDesktop::~XDesktop() {
    // Clients go before the server, so that they are not cut off from their display while ending.
    Stop(m_tray);
    Stop(m_windowManager);
    Stop(m_server);
}

// Returns null with m_failure set when the program is not found or does not start. Success means
// only that the process runs, not that it is ready.
std::unique_ptr<QProcess> XDesktop::Launch(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        m_failure = MissingProgram(program);
        return nullptr;
    }
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Still empty while the server itself is launched; every later program gets the new display
    // instead of the inherited one.
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(path, arguments);
    if (!process->waitForStarted(kDesktopStartTimeoutMs)) {
        m_failure = program + QStringLiteral(" did not start: ") + process->errorString();
        return nullptr;
    }
    return process;
}

bool XDesktop::StartServer() {
    // -displayfd: the server takes the first free display number and writes it on the descriptor.
    m_server = Launch(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
    if (!m_server)
        return false;
    // Skips any line that is not a whole number; "99" is accepted and becomes display ":99".
    const QString number = WaitForLine(*m_server, [](const QString& line) {
        bool isNumber = false;
        line.toInt(&isNumber);
        return isNumber;
    });
    if (number.isEmpty()) {
        m_failure = QStringLiteral("Xvfb could not start: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    m_display = QLatin1Char(':') + number;
    return true;
}

bool XDesktop::StartWindowManager() {
    // The start-up command runs once openbox manages the screen.
    const QString ready = QStringLiteral("qb-window-manager-ready");
    // The echo inherits openbox's standard output, so the marker arrives on the pipe read below.
    m_windowManager = Launch(QStringLiteral("openbox"),
                             {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo ") + ready});
    if (!m_windowManager)
        return false;
    if (WaitForLine(*m_windowManager, [&ready](const QString& line) { return line == ready; }).isEmpty()) {
        m_failure = QStringLiteral("openbox did not start: ") +
                    QString::fromLocal8Bit(m_windowManager->readAllStandardError());
        return false;
    }
    return true;
}

bool XDesktop::StartTray() {
    // A tray on the bottom edge, as a panel has it; the program waits for it to take the tray
    // selection (QSystemTrayIcon::isSystemTrayAvailable).
    m_tray = Launch(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                     QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--tint"),
                     QStringLiteral("0x404040"), QStringLiteral("--transparent"), QStringLiteral("true"),
                     QStringLiteral("--alpha"), QStringLiteral("0")});
    // Checks only that the process started; nothing here waits for the tray to be usable.
    return m_tray != nullptr;
}

// Leaves m_server in place, ended, which Stop later passes over. Display and Started keep their
// values, and the window manager and tray are left to the destructor.
void XDesktop::KillServer() {
    if (!m_server)
        return;
    m_server->kill();
    m_server->waitForFinished(5000);
}

void XDesktop::UseForQt() const {
    if (Started()) {
        qputenv("DISPLAY", m_display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace testsupport
