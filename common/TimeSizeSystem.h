#pragma once
// Dates, times and sizes the way the user's locale wants them, file times turned into the program's
// time values, the time zone, the computer and the names of split-archive volumes. Stateless; failures
// show only in the results.

#include <cstdint>
#include <string>

#include "platform/core/Time.h"

namespace common {

// The user's short date, long date, time without seconds and time with seconds. When the locale's
// formatting fails, the time's own formatting with "%d/%m/%y", "%d/%m/%y", "%H:%M" and "%H:%M:%S".
std::string FormatDateLocale(platform::Time time);
std::string FormatLongDateLocale(platform::Time time);
std::string FormatShortTimeLocale(platform::Time time);
std::string FormatTimeLocale(platform::Time time);

// File times count 100-nanosecond units since 1601-01-01 00:00:00 UTC.
inline constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;
inline constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// Seconds since 1970 of a file time. `asUtc` takes the plain distance to 1970 (file systems that keep
// UTC times); otherwise the file time is read as the local wall-clock time it shows and turned back
// into seconds through the local calendar, which can differ by the daylight-saving offset in the hour
// that a change repeats. False for a file time beyond the calendar.
bool FileTimeToUnixTime(uint64_t fileTime, int64_t& seconds, bool asUtc);
bool FileTimeToUnixTimeUtc(uint64_t fileTime, int64_t& seconds);
// Splits the file time into calendar fields (fractions of a second dropped) and rebuilds them as a
// local time, the system deciding daylight saving.
bool FileTimeToTimeT(uint64_t fileTime, int64_t& seconds);

// True when daylight saving is in force now and moves the clock forward.
bool IsDaylightSavingTime();

// ".zip" for volume 0, ".z01" to ".z99", then ".z100" and on: the archive layer's names
// (platform::ArchiveSplitExt), numbered as its volume callback numbers the volumes.
std::string GetSplitArchiveExt(int volume);

// The host name; false (name unchanged) when the system cannot tell.
bool GetComputerNameDyn(std::string& name);
// A 32-bit process on a 64-bit system: never the case for this program.
bool IsWow64ProcessDyn();

// FormatSize with "%M" from 5 MB (5 242 880 bytes) on, with "%B %b" below.
std::string FormatSizeShort(uint64_t bytes);

}  // namespace common
