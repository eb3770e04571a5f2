/*
 * Keeps the program-wide sink in one file-local holder that both functions forward to, so a sink
 * installed through one is what the other returns.
 */
#include "engine/notices/ResultMessageSink.h"

#include "platform/core/InstalledService.h"

namespace engine {

namespace {

platform::InstalledService<ResultMessageSink> g_sink;

}  // namespace

std::shared_ptr<ResultMessageSink> CurrentResultMessageSink() { return g_sink.Current(); }

std::shared_ptr<ResultMessageSink> InstallResultMessageSink(std::shared_ptr<ResultMessageSink> sink) {
    return g_sink.Install(std::move(sink));
}

}  // namespace engine
