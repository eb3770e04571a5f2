#include <gtest/gtest.h>

#include "projects/tasks/RunShareSchedule.h"

using projects::RunShareSchedule;
using namespace std::chrono_literals;

namespace {

// The share of time the runs get when the thread follows the schedule and every wake-up comes
// `late` after the end of the phase it waited for, as on a busy machine.
double ShareWithLateWakeUps(int percent, std::chrono::microseconds late, int periods = 500) {
    RunShareSchedule schedule;
    auto now = RunShareSchedule::Clock::time_point{} + 1h;
    const auto begin = now;
    RunShareSchedule::Clock::duration running{};
    for (;;) {
        const RunShareSchedule::Phase phase = schedule.At(percent, now);
        const auto next = std::max(phase.end, now) + late;
        if (phase.run)
            running += next - now;
        now = next;
        if (now - begin >= RunShareSchedule::kPeriod * periods)
            break;
    }
    return 100.0 * std::chrono::duration<double>(running).count() / std::chrono::duration<double>(now - begin).count();
}

}  // namespace

// A late wake-up must not lengthen the phase it begins: the runs get the share the priority
// promises, however late the thread wakes.
TEST(RunShareSchedule, LateWakeUpsKeepTheShareThePriorityPromises) {
    for (const int percent : {75, 50, 25, 15}) {
        for (const std::chrono::microseconds late : {0us, 300us, 2000us, 6000us}) {
            EXPECT_NEAR(ShareWithLateWakeUps(percent, late), percent, 0.3)
                << percent << "% with wake-ups " << late.count() << " us late";
        }
    }
}

TEST(RunShareSchedule, PeriodsBeginWithTheirPauseAndFollowTheRunPercent) {
    RunShareSchedule schedule;
    const auto t = RunShareSchedule::Clock::time_point{} + 1h;
    RunShareSchedule::Phase phase = schedule.At(25, t);
    EXPECT_FALSE(phase.run);
    EXPECT_EQ(phase.end, t + 150ms);
    phase = schedule.At(25, t + 150ms);
    EXPECT_TRUE(phase.run);
    EXPECT_EQ(phase.end, t + 200ms);
    // A new percent starts a new period at once.
    phase = schedule.At(75, t + 210ms);
    EXPECT_FALSE(phase.run);
    EXPECT_EQ(phase.end, t + 260ms);
    phase = schedule.At(75, t + 260ms);
    EXPECT_TRUE(phase.run);
    EXPECT_EQ(phase.end, t + 410ms);
    EXPECT_TRUE(schedule.At(100, t + 500ms).run) << "never held";
    EXPECT_FALSE(schedule.At(0, t + 600ms).run) << "always held";
}
