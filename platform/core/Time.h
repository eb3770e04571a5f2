#pragma once
// Local time: a point in time as seconds since 1970-01-01 00:00:00 UTC, built from and broken
// down into local calendar fields (the system decides daylight saving), and written in the
// program's text formats.

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The format of every stored time: day/month/year hour:minute:second.
inline constexpr const char* kStoredTimeFormat = "%d/%m/%Y %H:%M:%S";

struct LocalFields {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0;  // 0 = Sunday (filled by Breakdown only)
    int dayOfYear = 0;  // 0..365 (filled by Breakdown only)
};

class Time {
public:
    constexpr Time() = default;
    constexpr explicit Time(int64_t seconds) : m_seconds(seconds) {}

    static Time Now();
    // Builds the time from local fields through mktime (daylight saving decided by the system;
    // out-of-range fields are normalised: 31 February becomes 3 March). Invalid when mktime fails.
    static Time FromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static Time FromLocal(const LocalFields& fields);
    // The program-wide empty time: 1 January 2000 00:00:00 local time.
    static Time Empty();

    int64_t Seconds() const { return m_seconds; }
    bool IsValid() const { return m_seconds != kInvalid; }
    LocalFields Breakdown() const;
    // strftime of the local time; the empty text when the picture gives nothing.
    std::string Format(const char* picture) const;
    // Format(kStoredTimeFormat).
    std::string ToStoredText() const;

    friend bool operator==(Time a, Time b) { return a.m_seconds == b.m_seconds; }
    friend auto operator<=>(Time a, Time b) { return a.m_seconds <=> b.m_seconds; }
    Time operator+(int64_t seconds) const { return Time(m_seconds + seconds); }
    Time operator-(int64_t seconds) const { return Time(m_seconds - seconds); }
    int64_t operator-(Time other) const { return m_seconds - other.m_seconds; }

    static constexpr int64_t kInvalid = INT64_MIN;

private:
    int64_t m_seconds = 0;
};

// Whether `a` and `b` read the same on the local clock: the same instant, or the two instants of a
// local time the clock shows twice (in the hour it repeats as it goes back). A stored local time
// read back names one of them; the other reads the same.
bool SameOnLocalClock(Time a, Time b);

}  // namespace platform
