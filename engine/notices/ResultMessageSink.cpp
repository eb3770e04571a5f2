#include "engine/notices/ResultMessageSink.h"

#include <mutex>

namespace engine {

namespace {

std::mutex g_sinkMutex;
std::shared_ptr<ResultMessageSink> g_sink;

}  // namespace

std::shared_ptr<ResultMessageSink> CurrentResultMessageSink() {
    std::lock_guard lock(g_sinkMutex);
    return g_sink;
}

std::shared_ptr<ResultMessageSink> InstallResultMessageSink(std::shared_ptr<ResultMessageSink> sink) {
    std::lock_guard lock(g_sinkMutex);
    std::swap(g_sink, sink);
    return sink;
}

}  // namespace engine
