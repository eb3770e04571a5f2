#pragma once
// Time::FromLocal and Time::Breakdown for many times in a row, as a catalogue load turns hundreds of
// thousands of stored local times into instants, and its save turns them back.

#include <cstdint>
#include <vector>

#include "platform/core/Time.h"

namespace platform {

// For each day met it learns once whether the zone's offset is the same from a day before it to a
// day after it, and then gives that day's times without asking the C library again. Days near a
// change of offset, and fields or times out of range, go through Time::FromLocal and
// Time::Breakdown. It knows the zone of the moment it learnt a day in: one cache serves one task,
// never across a change of TZ.
class LocalTimeCache {
public:
    Time FromLocal(int year, int month, int day, int hour, int minute, int second);
    // Time::Breakdown: the same fields, the day of the week and of the year too.
    LocalFields Breakdown(Time time);

private:
    // Eight bytes a day, so that forty-five years of days stay in the processor's cache.
    struct Day {
        static constexpr int32_t kNearAChange = INT32_MIN;
        int32_t number = INT32_MIN;  // days since 1970-01-01 (year 1900 to 9999); INT32_MIN: none
        int32_t offset = 0;          // seconds east of UTC all day long, or kNearAChange
    };
    const Day& Learn(int32_t dayNumber);

    std::vector<Day> m_days;  // by day number, modulo its size; made at the first use
};

}  // namespace platform
