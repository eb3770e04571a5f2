#include "platform/core/Time.h"
#include "platform/core/LocalTimeCache.h"

#include <chrono>
#include <climits>
#include <ctime>

namespace platform {

namespace {

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar (H. Hinnant's algorithm);
// linear in the day, so a day past the month's end counts on into the next month as mktime does.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date of a day number (days from 1970-01-01), the inverse of DaysFromCivil.
void CivilFromDays(int64_t days, LocalFields& f) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;  // March = 0
    f.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    f.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    f.year = static_cast<int>(yearOfEra + era * 400 + (f.month <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The zone's offset from UTC at t, in seconds east, and the local time t shows, as seconds since
// the epoch were it UTC; false when t has no local time.
bool OffsetAt(int64_t t, long* offset, int64_t* shown = nullptr) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&at, &tm))
        return false;
    *offset = tm.tm_gmtoff;
    if (shown)
        *shown = DaysFromCivil(tm.tm_year + int64_t{1900}, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
                 tm.tm_min * 60 + tm.tm_sec;
    return true;
}

// The fields that PlainLocalTime turns into an instant; mktime normalises the others.
bool PlainFields(int year, int month, int day, int hour, int minute, int second) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59 && year >= 1900 && year <= 9999;
}

// The local time as seconds since the epoch, when it is plainly one instant: the zone's offset is
// the same a day before and a day after it, so the time is neither skipped nor repeated by a
// change of offset. mktime would give the same; it is left to mktime otherwise.
//
// The catalogue of a large project turns hundreds of thousands of stored local times into instants;
// mktime looks at the zone's file again on every call (a file system call each), localtime_r keeps
// the rules it loaded.
bool PlainLocalTime(int year, int month, int day, int hour, int minute, int second, int64_t* result) {
    if (!PlainFields(year, month, day, hour, minute, second))
        return false;
    const int64_t asUtc = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    long offset = 0;
    if (!OffsetAt(asUtc, &offset))
        return false;
    const int64_t t = asUtc - offset;
    long around = 0;
    // A zone that counts leap seconds shows t a few seconds off the local time less the offset.
    if (int64_t shown = 0; !OffsetAt(t, &around, &shown) || around != offset || shown != asUtc)
        return false;
    for (const int64_t probe : {t - 86400, t + 86400}) {
        if (!OffsetAt(probe, &around) || around != offset)
            return false;
    }
    *result = t;
    return true;
}

}  // namespace

Time Time::Now() {
    return Time(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count());
}

Time Time::FromLocal(int year, int month, int day, int hour, int minute, int second) {
    if (year < INT_MIN + 1900)
        return Time(kInvalid);  // no tm_year for it
    if (int64_t plain = 0; PlainLocalTime(year, month, day, hour, minute, second, &plain))
        return Time(plain);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    tm.tm_wday = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime answers -1 both for failure and for 1969-12-31 23:59:59 UTC; the fields tell them apart.
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday < 0)
        return Time(kInvalid);
    return Time(static_cast<int64_t>(t));
}

Time Time::FromLocal(const LocalFields& f) { return FromLocal(f.year, f.month, f.day, f.hour, f.minute, f.second); }

Time Time::Empty() { return FromLocal(2000, 1, 1); }

LocalFields Time::Breakdown() const {
    const std::time_t t = static_cast<std::time_t>(m_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalFields f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
    f.dayOfWeek = tm.tm_wday;
    f.dayOfYear = tm.tm_yday;
    return f;
}

bool SameOnLocalClock(Time a, Time b) {
    if (a == b)
        return true;
    // The clock goes back by hours at most, never by a day.
    constexpr int64_t kDay = 86400;
    int64_t apart = 0;
    if (!a.IsValid() || !b.IsValid() || __builtin_sub_overflow(a.Seconds(), b.Seconds(), &apart) || apart >= kDay ||
        apart <= -kDay)
        return false;
    const LocalFields x = a.Breakdown();
    const LocalFields y = b.Breakdown();
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour && x.minute == y.minute &&
           x.second == y.second;
}

std::string Time::Format(const char* picture) const {
    const std::time_t t = static_cast<std::time_t>(m_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[512];
    // The picture is the caller's (a stored format or a program text), so the compiler cannot
    // check it; strftime reads no arguments beyond the time, so a wrong picture only prints wrong.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t n = std::strftime(buffer, sizeof buffer, picture, &tm);
#pragma GCC diagnostic pop
    return std::string(buffer, n);
}

std::string Time::ToStoredText() const { return Format(kStoredTimeFormat); }

const LocalTimeCache::Day& LocalTimeCache::Learn(int32_t dayNumber) {
    // Sixteen thousand days (45 years) fit at once: a catalogue's times seldom spread wider.
    constexpr size_t kDays = 16384;
    if (m_days.empty())
        m_days.resize(kDays);
    Day& slot = m_days[static_cast<uint32_t>(dayNumber) & (kDays - 1)];
    if (slot.number == dayNumber)
        return slot;
    slot.number = dayNumber;
    slot.offset = Day::kNearAChange;
    // The day's midnight were it UTC; the offset there is the one the whole day must have.
    const int64_t midnight = dayNumber * int64_t{86400};
    long offset = 0;
    if (!OffsetAt(midnight, &offset))
        return slot;
    // Every time of the day lies, as an instant, within a day of these probes (no zone is a day away
    // from UTC), and so do the probes a day either side that PlainLocalTime makes: where all of them
    // show the same offset, and show it without leap seconds, PlainLocalTime would answer with it.
    for (int k = -1; k <= 2; ++k) {
        const int64_t probe = midnight - offset + k * int64_t{86400};
        long around = 0;
        int64_t shown = 0;
        if (!OffsetAt(probe, &around, &shown) || around != offset || shown != probe + offset)
            return slot;
    }
    slot.offset = static_cast<int32_t>(offset);
    return slot;
}

Time LocalTimeCache::FromLocal(int year, int month, int day, int hour, int minute, int second) {
    if (!PlainFields(year, month, day, hour, minute, second))
        return Time::FromLocal(year, month, day, hour, minute, second);
    // Years 1900 to 9999 keep the day number well inside 32 bits.
    const auto dayNumber = static_cast<int32_t>(DaysFromCivil(year, month, day));
    const Day& learnt = Learn(dayNumber);
    if (learnt.offset == Day::kNearAChange)
        return Time::FromLocal(year, month, day, hour, minute, second);
    return Time(dayNumber * int64_t{86400} + hour * 3600 + minute * 60 + second - learnt.offset);
}

LocalFields LocalTimeCache::Breakdown(Time time) {
    // The days of the years 1900 to 9999, as Learn takes them.
    constexpr int64_t kFirstDay = -25567;
    constexpr int64_t kLastDay = 2932896;
    const int64_t day = FloorDiv(time.Seconds(), 86400);
    if (day < kFirstDay || day > kLastDay)
        return time.Breakdown();
    // Learn vouches for the offset from a day before the day's midnight to two days after it, as
    // instants: every instant of this UTC day lies within that, whatever the offset.
    const Day& learnt = Learn(static_cast<int32_t>(day));
    if (learnt.offset == Day::kNearAChange)
        return time.Breakdown();
    const int64_t shown = time.Seconds() + learnt.offset;
    const int64_t shownDay = FloorDiv(shown, 86400);
    const int64_t second = shown - shownDay * 86400;
    LocalFields f;
    CivilFromDays(shownDay, f);
    f.hour = static_cast<int>(second / 3600);
    f.minute = static_cast<int>(second / 60 % 60);
    f.second = static_cast<int>(second % 60);
    f.dayOfWeek = static_cast<int>((shownDay % 7 + 11) % 7);  // 1 January 1970 was a Thursday
    f.dayOfYear = static_cast<int>(shownDay - DaysFromCivil(f.year, 1, 1));
    return f;
}

}  // namespace platform
