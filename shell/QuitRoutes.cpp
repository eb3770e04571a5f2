#include "shell/QuitRoutes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/core/Processes.h"

namespace shell {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};

std::atomic<QuitRoutes*> g_routes{nullptr};
std::atomic<xcb_connection_t*> g_connection{nullptr};
std::atomic<bool> g_ending{false};
std::atomic<QtMessageHandler> g_previousHandler{nullptr};
int g_signalPipe[2] = {-1, -1};
// The actions the signals had; a signal that was ignored (nohup, a background job) stays so.
std::array<struct sigaction, kEndSignals.size()> g_previousActions{};
std::array<bool, kEndSignals.size()> g_caught{};

extern "C" void OnEndSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool DisplayLost() {
    xcb_connection_t* connection = g_connection.load();
    return connection && xcb_connection_has_error(connection) != 0;
}

// Qt warns before each exit() it makes for a broken X connection.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, text);
    QuitRoutes* routes = g_routes.load();
    const QCoreApplication* application = QCoreApplication::instance();
    if (!routes || !application || QThread::currentThread() != application->thread() || !DisplayLost())
        return;
    // A warning from the end's own work goes on to it.
    if (g_ending.exchange(true))
        return;
    routes->EndForLostDisplay();
}

void CatchEndSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        g_caught[i] = false;
        if (sigaction(kEndSignals[i], nullptr, &g_previousActions[i]) != 0 || g_previousActions[i].sa_handler == SIG_IGN)
            continue;
        g_caught[i] = sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
}

void ReleaseEndSignals() {
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        if (g_caught[i])
            sigaction(kEndSignals[i], &g_previousActions[i], nullptr);
        g_caught[i] = false;
    }
}

}  // namespace

QuitRoutes::QuitRoutes(std::function<void()> quit, std::function<void()> displayLost)
    : m_quit(std::move(quit)), m_displayLost(std::move(displayLost)) {
    QCoreApplication::instance()->installEventFilter(this);
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_signals = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, &QuitRoutes::OnSignalled);
        CatchEndSignals();
    } else {
        std::perror("QuentoBackup: las señales de fin no llegarán al programa");
    }
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        g_connection = x11->connection();
    g_ending = false;
    g_routes = this;
    g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

QuitRoutes::~QuitRoutes() {
    qInstallMessageHandler(g_previousHandler.exchange(nullptr));
    g_routes = nullptr;
    g_connection = nullptr;
    if (m_signals) {
        ReleaseEndSignals();
        delete m_signals;
        close(g_signalPipe[0]);
        close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    QCoreApplication::instance()->removeEventFilter(this);
}

void QuitRoutes::EndForLostDisplay() {
    std::fprintf(stderr, "QuentoBackup: se perdió la conexión con la pantalla; el programa detiene sus tareas y termina\n");
    m_displayLost();
    std::fflush(nullptr);
    platform::EndProcessNow(kExitDisplayLost);
}

bool QuitRoutes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    m_quit();
    return true;
}

void QuitRoutes::OnSignalled() {
    char bytes[16];
    while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    m_quit();
}

}  // namespace shell
