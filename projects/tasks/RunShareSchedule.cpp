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
    const auto runTime = m_period * percent / 100;
    if (runTime == Clock::duration::zero())
        return {false, now + m_period};
    if (runTime == m_period)
        return {true, now + m_period};
    if (now - m_periodStart >= m_period)
        m_periodStart += m_period * ((now - m_periodStart) / m_period);
    const Clock::time_point pauseEnd = m_periodStart + (m_period - runTime);
    if (now < pauseEnd)
        return {false, pauseEnd};
    return {true, m_periodStart + m_period};
}

}  // namespace projects
