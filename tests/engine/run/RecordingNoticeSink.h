#pragma once
// A result window's stand-in: keeps every notice the runs post, for the tests to read under its lock.
// Header-only.

#include <memory>
#include <mutex>
#include <vector>

#include "engine/notices/ResultMessageSink.h"
#include "engine/notices/CBkResultMsgItem.h"

namespace testsupport {

class RecordingNoticeSink : public engine::ResultMessageSink {
public:
    void PostResultMessage(std::unique_ptr<CBkResultMsgItem> item) override {
        std::lock_guard lock(mutex);
        items.push_back(std::move(item));
    }
    std::mutex mutex;
    std::vector<std::unique_ptr<CBkResultMsgItem>> items;
};

}  // namespace testsupport
