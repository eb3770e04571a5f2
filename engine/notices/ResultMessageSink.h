#pragma once
// Where backup runs hand their window notices: the main window installs a sink at start-up that
// queues each notice to the window thread. Runs call it from their own threads. Until a sink is
// installed (no window: tests, a run without the shell) notices are dropped.

#include <memory>

#include "engine/notices/CBkResultMsgItem.h"

namespace engine {

class ResultMessageSink {
public:
    virtual ~ResultMessageSink() = default;
    // Takes the notice over; may be called from any thread and must not wait for the window.
    virtual void PostResultMessage(std::unique_ptr<CBkResultMsgItem> item) = 0;
};

// The program-wide sink; null until one is installed.
std::shared_ptr<ResultMessageSink> CurrentResultMessageSink();
// Installs a sink (null removes it) and returns the one it replaces.
std::shared_ptr<ResultMessageSink> InstallResultMessageSink(std::shared_ptr<ResultMessageSink> sink);

}  // namespace engine
