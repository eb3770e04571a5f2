/*
 * Passes end signals from a handler to ordinary code through a pipe. CatchEndSignals makes the
 * pipe and installs the handler, DrainEndSignals empties it, and ReleaseEndSignals undoes both.
 * They share the pipe's two descriptors, where -1 means that nothing is caught, and for each
 * signal its previous action and whether it was replaced.
 */
#include "platform/core/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};

int g_signalPipe[2] = {-1, -1};
// The actions the signals had before.
std::array<struct sigaction, kEndSignals.size()> g_previousActions{};
std::array<bool, kEndSignals.size()> g_caught{};

extern "C" void OnEndSignal(int signal) {
    // The signal may interrupt code that is about to read errno, so the value is put back after
    // the write.
    const int saved = errno;
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int CatchEndSignals() {
    // The actions kept are those from before the first catch: a second one would keep its own.
    if (g_signalPipe[0] >= 0)
        return g_signalPipe[0];
    // Non-blocking on both ends: a full pipe cannot hang the handler, and draining stops when the
    // pipe is empty. The pipe must exist before the first handler is installed.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        g_caught[i] = false;
        // This call only asks for the present action. An ignored signal keeps g_caught false, so
        // the release does not touch it either.
        if (sigaction(kEndSignals[i], nullptr, &g_previousActions[i]) != 0 || g_previousActions[i].sa_handler == SIG_IGN)
            continue;
        g_caught[i] = sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
    return g_signalPipe[0];
}

void DrainEndSignals() {
    char bytes[16];
    while (g_signalPipe[0] >= 0 && read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool ReleaseEndSignals() {
    // The old actions return before the pipe is closed, so that the handler does not write to a
    // closed descriptor.
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        if (g_caught[i])
            sigaction(kEndSignals[i], &g_previousActions[i], nullptr);
        g_caught[i] = false;
    }
    char byte = 0;
    const bool came = g_signalPipe[0] >= 0 && read(g_signalPipe[0], &byte, 1) == 1;
    for (int& end : g_signalPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    return came;
}

}  // namespace platform
