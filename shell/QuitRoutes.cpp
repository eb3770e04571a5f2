/*
 * Leads Quit events and end signals to m_quit, and a broken X connection to m_displayLost and the
 * end of the process. The constructor hooks in an event filter, a notifier on the signal
 * descriptor and a Qt message handler; the destructor takes them out again. The message handler is
 * a plain function, so it finds the living object through the file's atomics, which have room for
 * one.
 */
#include "shell/QuitRoutes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/core/EndSignals.h"
#include "platform/core/Processes.h"

namespace shell {
namespace {

// Atomic because Qt calls the message handler on whichever thread logs.
std::atomic<QuitRoutes*> g_routes{nullptr};
std::atomic<xcb_connection_t*> g_connection{nullptr};
std::atomic<bool> g_ending{false};
std::atomic<QtMessageHandler> g_previousHandler{nullptr};
bool DisplayLost() {
    // Without an X11 connection the pointer stays null and the display never counts as lost.
    xcb_connection_t* connection = g_connection.load();
    return connection && xcb_connection_has_error(connection) != 0;
}

// Qt warns before each exit() it makes for a broken X connection.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The earlier handler goes first, so the warning is still put out even if the process ends
    // below.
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

}  // namespace

QuitRoutes::QuitRoutes(std::function<void()> quit, std::function<void()> displayLost)
    : m_quit(std::move(quit)), m_displayLost(std::move(displayLost)) {
    QCoreApplication::instance()->installEventFilter(this);
    // On a negative descriptor m_signals stays null, and the destructor then releases nothing.
    if (const int endSignals = platform::CatchEndSignals(); endSignals >= 0) {
        m_signals = new QSocketNotifier(endSignals, QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, &QuitRoutes::OnSignalled);
    } else {
        std::perror("QuentoBackup: las señales de fin no llegarán al programa");
    }
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        g_connection = x11->connection();
    // The flag, the connection and this object are in place before the handler that reads them is
    // installed.
    g_ending = false;
    g_routes = this;
    g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

QuitRoutes::~QuitRoutes() {
    // Taken out first, so that new messages no longer come here while the pointers are cleared.
    qInstallMessageHandler(g_previousHandler.exchange(nullptr));
    g_routes = nullptr;
    g_connection = nullptr;
    if (m_signals) {
        // The notifier goes before the signals are released, so it does not watch a descriptor
        // already given up.
        delete m_signals;
        platform::ReleaseEndSignals();
    }
    QCoreApplication::instance()->removeEventFilter(this);
}

void QuitRoutes::EndForLostDisplay() {
    std::fprintf(stderr, "QuentoBackup: se perdió la conexión con la pantalla; el programa detiene sus tareas y termina\n");
    m_displayLost();
    // Writes out all buffered output streams, since the abrupt end that follows does not.
    std::fflush(nullptr);
    platform::EndProcessNow(kExitDisplayLost);
}

bool QuitRoutes::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the test of
    // `watched`.
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    m_quit();
    // True keeps the event from Qt, which would otherwise start closing windows itself.
    return true;
}

void QuitRoutes::OnSignalled() {
    // Emptied first: the notifier fires again as long as unread bytes remain.
    platform::DrainEndSignals();
    m_quit();
}

}  // namespace shell
