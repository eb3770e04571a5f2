/*
 * Checks that the base progress sink takes reports without asking to stop, and that PollCancel
 * answers true when either the sink or the current thread has a cancel request.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "common/CZkProgressSink.h"
#include "platform/core/Thread.h"

namespace {

class StopSink : public CZkProgressSink {
public:
    uint8_t IsCancelled() override { return 1; }
};

TEST(ProgressSink, TheDefaultsReportNothingAndNeverStop) {
    CZkProgressSink sink;
    sink.Notify(CZkProgressSink::kStageStart, "x", 5);
    sink.SetText(0, "y");
    EXPECT_EQ(sink.IsCancelled(), 0);
    EXPECT_FALSE(common::PollCancel(nullptr));
    EXPECT_FALSE(common::PollCancel(&sink));
    StopSink stop;
    EXPECT_TRUE(common::PollCancel(&stop));
}

TEST(ProgressSink, PollingOnOurThreadFollowsItsCancelRequest) {
    // The flags start opposite to the expected values, so a thread body that never ran fails the
    // test.
    std::atomic<bool> polledBefore{true};
    std::atomic<bool> polledAfter{false};
    std::atomic<bool> cancelSeen{false};
    platform::FunctionThread* self = nullptr;
    platform::FunctionThread thread([&] {
        polledBefore = common::PollCancel(nullptr);
        self->RequestCancel();
        polledAfter = common::PollCancel(nullptr);
        cancelSeen = true;
        return 0;
    });
    // The body calls through self, so it must be set before the thread can run.
    self = &thread;
    ASSERT_TRUE(thread.Create());
    thread.Resume();
    thread.Wait();
    EXPECT_FALSE(polledBefore);
    EXPECT_TRUE(polledAfter);
    EXPECT_TRUE(cancelSeen);
}

}  // namespace
