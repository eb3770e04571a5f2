#include "platform/core/Time.h"

#include <chrono>
#include <climits>

namespace platform {

Time Time::Now() {
    return Time(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count());
}

Time Time::FromLocal(int year, int month, int day, int hour, int minute, int second) {
    if (year < INT_MIN + 1900)
        return Time(kInvalid);  // no tm_year for it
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

std::string Time::Format(const char* picture) const {
    const std::time_t t = static_cast<std::time_t>(m_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[512];
    const size_t n = std::strftime(buffer, sizeof buffer, picture, &tm);
    return std::string(buffer, n);
}

std::string Time::ToStoredText() const { return Format(kStoredTimeFormat); }

}  // namespace platform
