#include "projects/tasks/RunShareSchedule.h"

#include <algorithm>

namespace projects {

// Phases follow a fixed timetable from the start of the first period, so a late wake-up shortens
// the phase it begins instead of lengthening it: the lateness of the two phase changes of a period
// evens out, and the runs get their percent however busy the machine is.
RunShareSchedule::Phase RunShareSchedule::At(int percent, Clock::time_point now) {
    percent = std::clamp(percent, 0, 100);
    if (percent != m_percent) {
        m_percent = percent;
        m_periodStart = now;
    }
    const auto runTime = kPeriod * percent / 100;
    if (runTime == Clock::duration::zero())
        return {false, now + kPeriod};
    if (runTime == kPeriod)
        return {true, now + kPeriod};
    if (now - m_periodStart >= kPeriod)
        m_periodStart += kPeriod * ((now - m_periodStart) / kPeriod);
    const Clock::time_point pauseEnd = m_periodStart + (kPeriod - runTime);
    if (now < pauseEnd)
        return {false, pauseEnd};
    return {true, m_periodStart + kPeriod};
}

}  // namespace projects
