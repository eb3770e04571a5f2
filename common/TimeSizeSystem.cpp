/*
 * Converts file times to Unix seconds and words dates, times and sizes for display. The
 * conversions share SecondsSince1970, which checks the range, and write their result only on
 * success; the formatting functions share one fallback for when the locale's formatter fails.
 */
#include "common/TimeSizeSystem.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "common/SizeDateText.h"
#include "platform/core/Host.h"
#include "platform/zip/ArchiveVolumeNames.h"

namespace common {

namespace {

using Formatter = int (*)(const std::string&, uint32_t, const platform::Time*, const char*, std::string&);

// A formatter that returns 0 has failed, and the fixed pattern is used in its place. The long date
// falls back to the short numeric form.
std::string FormatOrFallback(Formatter format, uint32_t flags, platform::Time time, const char* fallback) {
    std::string text;
    if (format(kUserDefaultLocale, flags, &time, nullptr, text) == 0)
        return time.Format(fallback);
    return text;
}

// Whole seconds since 1970, rounded down, of a file time; false beyond the range file times allow.
bool SecondsSince1970(uint64_t fileTime, int64_t& seconds) {
    // A larger value would turn negative in the cast. With this bound the subtraction below cannot
    // overflow.
    if (fileTime > static_cast<uint64_t>(INT64_MAX))
        return false;
    const int64_t units = static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeOf1970);
    const int64_t perSecond = static_cast<int64_t>(kFileTimeUnitsPerSecond);
    // Division truncates toward zero, so a negative remainder takes one more second off: one unit
    // before 1970 gives 0 by division and -1 here.
    seconds = units / perSecond - (units % perSecond < 0 ? 1 : 0);
    return true;
}

}  // namespace

std::string FormatDateLocale(platform::Time time) {
    return FormatOrFallback(FormatDate, kDateShortDate, time, "%d/%m/%y");
}

std::string FormatLongDateLocale(platform::Time time) {
    return FormatOrFallback(FormatDate, kDateLongDate, time, "%d/%m/%y");
}

std::string FormatShortTimeLocale(platform::Time time) {
    return FormatOrFallback(FormatTime, kTimeNoSeconds, time, "%H:%M");
}

std::string FormatTimeLocale(platform::Time time) { return FormatOrFallback(FormatTime, 0, time, "%H:%M:%S"); }

bool FileTimeToUnixTimeUtc(uint64_t fileTime, int64_t& seconds) { return SecondsSince1970(fileTime, seconds); }

// Takes the clock reading that the file time shows in UTC and reads it as local time. In a zone
// two hours ahead of UTC, a file time showing 12:00 gives the seconds of 10:00 UTC.
bool FileTimeToTimeT(uint64_t fileTime, int64_t& seconds) {
    int64_t asUtc = 0;
    if (!SecondsSince1970(fileTime, asUtc))
        return false;
    const std::time_t split = static_cast<std::time_t>(asUtc);
    std::tm fields{};
    if (!gmtime_r(&split, &fields))
        return false;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    const platform::Time local = platform::Time::FromLocal(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                                           fields.tm_hour, fields.tm_min, fields.tm_sec);
    if (!local.IsValid())
        return false;
    seconds = local.Seconds();
    return true;
}

bool FileTimeToUnixTime(uint64_t fileTime, int64_t& seconds, bool asUtc) {
    if (asUtc)
        return FileTimeToUnixTimeUtc(fileTime, seconds);
    int64_t utc = 0;
    if (!SecondsSince1970(fileTime, utc))
        return false;
    // The wall-clock time the file time shows here, with the offset in force at that moment.
    const std::time_t instant = static_cast<std::time_t>(utc);
    std::tm fields{};
    if (!localtime_r(&instant, &fields))
        return false;
    // FileTimeToTimeT takes this shift back by reading the result as local time: 10:00 UTC at two
    // hours ahead becomes 12:00, then 10:00 UTC again. In the hour repeated when clocks go back,
    // the reading fits two moments.
    const int64_t offset = static_cast<int64_t>(fields.tm_gmtoff) * static_cast<int64_t>(kFileTimeUnitsPerSecond);
    int64_t localFileTime = 0;
    // West of UTC the offset is negative and can push a very early file time below zero.
    if (__builtin_add_overflow(static_cast<int64_t>(fileTime), offset, &localFileTime) || localFileTime < 0)
        return false;
    return FileTimeToTimeT(static_cast<uint64_t>(localFileTime), seconds);
}

bool IsDaylightSavingTime() {
    // localtime_r need not set `timezone`, so it is set here before the comparison below. One hour
    // ahead of UTC, `timezone` is -3600; a summer offset of 7200 exceeds 3600 and counts.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (!localtime_r(&now, &fields))
        return false;
    // `timezone` holds the standard offset in seconds west of UTC; a zone whose "summer" time lies
    // behind its standard time does not count.
    return fields.tm_isdst > 0 && fields.tm_gmtoff > -timezone;
}

// A negative number is taken as 0; cast directly, -1 would become 4294967295.
std::string GetSplitArchiveExt(int volume) { return platform::ArchiveSplitExt(static_cast<uint32_t>(std::max(volume, 0))); }

// Leaves `name` as it was when the host name cannot be read.
bool GetComputerNameDyn(std::string& name) {
    platform::Result<std::string> host = platform::HostName();
    if (!host)
        return false;
    name = std::move(host).Value();
    return true;
}

bool IsWow64ProcessDyn() { return false; }

// The limit is 5 MiB: 5242879 bytes still use "%B %b", 5242880 use "%M".
std::string FormatSizeShort(uint64_t bytes) { return FormatSize(bytes, bytes >= 0x500000 ? "%M" : "%B %b"); }

}  // namespace common
