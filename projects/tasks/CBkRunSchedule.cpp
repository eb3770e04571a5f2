/*
 * Works out when a schedule entry runs next, counting from a given moment. Evaluate searches local
 * calendar dates by the item's kind, joins the date found with the item's hour and minute, and
 * stores the result in next. When the search finds no date it clears the item's Enabled flag,
 * which takes the entry out of the choice of the next run. Weekly, monthly and yearly entries
 * compare times by the minute, single dates by the exact time.
 */
#include "projects/tasks/CBkRunSchedule.h"

#include <tuple>

using platform::LocalFields;
using platform::Time;

namespace {

// Members stand from year to day because the defaulted comparison goes through them in this order,
// which makes it chronological.
struct Date {
    int year;
    int month;
    int day;
    auto operator<=>(const Date&) const = default;
};

Date DateOf(const LocalFields& f) { return {f.year, f.month, f.day}; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; callers check an item's month first.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The item's day in that month (0 = the last day); 0 when the month has no such day.
int DayInMonth(int year, int month, int itemDay) {
    const int days = DaysInMonth(year, month);
    if (itemDay == 0)
        return days;
    // A day the month lacks is not moved to its end: 31 gives 0 for April, so the search goes on
    // to another month.
    return itemDay >= 1 && itemDay <= days ? itemDay : 0;
}

// The first date on which the entry may run: t's own date while the item's minute has not passed.
Date FirstDate(Time t, Time itemTime) {
    const LocalFields f = t.Breakdown();
    if (projects::CompareTimeOfDay(t, itemTime) <= 0)
        return DateOf(f);
    // Day + 1 may pass the end of the month, as in 32 January, and relies on FromLocal to carry it
    // over. Noon keeps clear of clock changes around midnight.
    return DateOf(Time::FromLocal(f.year, f.month, f.day + 1, 12).Breakdown());
}

Time AtItemTime(int year, int month, int day, Time itemTime) {
    const LocalFields clock = itemTime.Breakdown();
    return Time::FromLocal(year, month, day, clock.hour, clock.minute, 0);
}

}  // namespace

namespace projects {

int CompareTimeOfDay(Time a, Time b) {
    const LocalFields fa = a.Breakdown();
    const LocalFields fb = b.Breakdown();
    const auto ka = std::tie(fa.hour, fa.minute);
    const auto kb = std::tie(fb.hour, fb.minute);
    // Seconds are left out, so 10:00:59 still equals 10:00 and the entry counts as not yet passed.
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

bool IsLaterDay(Time later, Time earlier) { return DateOf(later.Breakdown()) > DateOf(earlier.Breakdown()); }

}  // namespace projects

void CBkRunSchedule::Evaluate(Time t) {
    const Time itemTime = item.Time;
    switch (item.Kind) {
    case projects::ScheduleKind::Weekly: {
        const LocalFields f = t.Breakdown();
        const int w = f.dayOfWeek == 0 ? 7 : f.dayOfWeek;  // Monday 1 ... Sunday 7
        // On a Thursday (4) after the item's time, s is 5. An entry for Mondays only matches at k
        // = 3, where day is 1, and the offset s + k - w is 4 days. An entry for Thursdays only
        // matches at k = 6, a full week ahead.
        const int s = projects::CompareTimeOfDay(t, itemTime) <= 0 ? w : w + 1;
        for (int k = 0; k < 7; ++k) {
            const int day = (s + k - 1) % 7 + 1;
            if (item.Day & (1 << (day - 1))) {
                // Whole calendar days, not periods of 24 hours, so a daylight-saving change on the
                // way leaves the time of day alone.
                next = AtItemTime(f.year, f.month, f.day + (s + k - w), itemTime);
                return;
            }
        }
        next = Time::Empty();
        item.Enabled = false;
        return;
    }
    case projects::ScheduleKind::Monthly: {
        const Date first = FirstDate(t, itemTime);
        for (int n = 0; n <= 12; ++n) {
            // Counts months from zero so that the year carries: from November, n = 2 gives 12 / 12
            // = 1 year more and month 1.
            const int year = first.year + (first.month - 1 + n) / 12;
            const int month = (first.month - 1 + n) % 12 + 1;
            const int day = DayInMonth(year, month, item.Day);
            // The first month can hold a day already behind: from the 20th, day 5 is refused there
            // and taken in the next month.
            if (day != 0 && Date{year, month, day} >= first) {
                next = AtItemTime(year, month, day, itemTime);
                return;
            }
        }
        item.Enabled = false;
        return;
    }
    case projects::ScheduleKind::Yearly: {
        const Date first = FirstDate(t, itemTime);
        // Eight years reach the next 29 February from any date, even across 2100.
        for (int year = first.year; year <= first.year + 8; ++year) {
            const int day = item.Month >= 1 && item.Month <= 12 ? DayInMonth(year, item.Month, item.Day) : 0;
            if (day != 0 && Date{year, item.Month, day} >= first) {
                next = AtItemTime(year, item.Month, day, itemTime);
                return;
            }
        }
        // Reached for a month outside 1 to 12 or a day the month never has, such as 31 April.
        item.Enabled = false;
        return;
    }
    case projects::ScheduleKind::OnDate: {
        // The month is tested before DaysInMonth uses it. Day 0 does not mean the last day here.
        const bool exists = item.Month >= 1 && item.Month <= 12 && item.Day >= 1 &&
                            item.Day <= DaysInMonth(item.Year, item.Month);
        const Time candidate = exists ? AtItemTime(item.Year, item.Month, item.Day, itemTime) : Time(0);
        // A date that is not after t is over, so the entry is disabled after its one run.
        if (exists && candidate.IsValid() && candidate > t)
            next = candidate;
        else
            item.Enabled = false;
        return;
    }
    default:
        return;
    }
}
