#pragma once
// When the run-control thread holds running backups and when it lets them work: time goes in periods
// of kPeriod, each a pause phase and then a run phase of the run percent of the period, on a fixed
// timetable from the first period (a new percent starts a new one), so that the thread's late
// wake-ups take nothing from the share the runs are promised nor add to it.

#include <chrono>

namespace projects {

class RunShareSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{200};

    explicit RunShareSchedule(Clock::duration period = kPeriod) : m_period(period) {}

    struct Phase {
        bool run = false;      // let the runs work (else hold them)
        Clock::time_point end;  // when the next phase begins
    };

    // The phase to be in at `now` (the thread's wake-up, which may come late) for that run percent
    // (0 to 100; outside, the nearest).
    Phase At(int percent, Clock::time_point now);

private:
    Clock::duration m_period;
    int m_percent = -1;
    Clock::time_point m_periodStart;
};

}  // namespace projects
