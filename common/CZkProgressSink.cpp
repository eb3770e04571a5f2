/*
 * Default progress callbacks that report nothing, and the cancellation poll, which asks the
 * current thread first and the sink only when the thread may go on.
 */
#include "common/CZkProgressSink.h"

#include "platform/core/Thread.h"

void CZkProgressSink::Notify(int, const std::string&, int) {}

void CZkProgressSink::SetText(int, const std::string&) {}

uint8_t CZkProgressSink::IsCancelled() { return 0; }

namespace common {

bool PollCancel(CZkProgressSink* sink) {
    if (!platform::Thread::CheckpointCurrent())
        return true;
    return sink && sink->IsCancelled() != 0;
}

}  // namespace common

bool CZkProgressSinkEx::OnFile(const std::string&) { return true; }
