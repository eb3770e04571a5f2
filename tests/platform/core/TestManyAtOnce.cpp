#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/core/ManyAtOnce.h"
#include "tests/support/WaitFor.h"

using testsupport::WaitFor;

// The calls are in flight together, as many as asked and never more, and each index is called
// once: every call waits until `threads` calls are in (a flush waits for its commit), which only
// calls on that many threads at once reach.
TEST(ManyAtOnce, CallsEachOnceWithAsManyInFlightAsAsked) {
    struct Case {
        size_t count;
        size_t threads;
        size_t inFlight;  // the most in flight at once
    };
    for (const Case c : {Case{64, 8, 8}, Case{3, 8, 3}, Case{5, 1, 1}, Case{0, 4, 0}}) {
        std::vector<std::atomic<int>> calls(c.count);
        std::atomic<size_t> in{0};
        std::atomic<size_t> most{0};
        std::atomic<size_t> started{0};
        platform::RunManyAtOnce(c.count, c.threads, [&](size_t i) {
            ++calls[i];
            const size_t now = ++in;
            size_t seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // the first round of calls meets, the later ones need not wait
            if (started++ < c.inFlight) {
                EXPECT_TRUE(WaitFor([&] { return most.load() >= c.inFlight; }));
            }
            --in;
        });
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(calls[i].load(), 1) << c.count << " " << i;
        EXPECT_EQ(most.load(), c.inFlight) << c.count << " calls on " << c.threads;
    }
}
