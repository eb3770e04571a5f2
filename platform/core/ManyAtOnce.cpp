/*
 * Threads draw indexes from one shared counter until it reaches `count`, so a slow call leaves the
 * rest to others.
 */
#include "platform/core/ManyAtOnce.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void RunManyAtOnce(size_t count, size_t threads, const std::function<void(size_t)>& each) {
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            each(i);
    };
    std::vector<std::thread> helpers;
    const size_t more = std::min(threads, count);
    // Starts at 1 for the calling thread: `threads` 4 and `count` 3 give 2 helpers.
    for (size_t k = 1; k < more; ++k) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread could start: the calls left go to those that run
        }
    }
    work();
    // The helpers hold references to this call's locals, so they must end first.
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace platform
