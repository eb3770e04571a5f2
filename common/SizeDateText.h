#pragma once
// Texts the program shows, stores and parses: byte counts for people, delimiter-separated fields,
// marker-delimited pieces, the escapes of multi-line settings, the stored date-and-time text, calendar
// arithmetic for schedules and log filters, and the locale's date and time formatting.
// Stateless; every comparison is case-sensitive. Positions count bytes from 0; -1 means "none".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Time.h"

namespace platform {
class LocalTimeCache;
}

namespace common {

// The pattern with the first "%M" replaced by the scaled size ("1.5 KB", "999 bytes"), then the first
// "%B" by the full count in groups of three digits separated by blanks ("1 536"), and a "%b" behind
// it by "bytes". Other text of the pattern stays.
std::string FormatSize(uint64_t value, std::string_view pattern);

// Reads back a size text such as "1.5 KB", "2 mb" or "12". Every digit counts ("1KB2" is 12 KB);
// a point or a comma separates the decimals of a size with a unit.
uint64_t ParseSize(std::string_view text);

// Fields are numbered from 0; a delimiter at the start opens an empty field, one at the end adds none.
int GetTokenCount(std::string_view text, std::string_view delimiter);
// Field n, or the empty text. Field 0 is searched from the delimiter's length on, so a text that
// starts with a one-character delimiter keeps it in field 0 ("/sub/dir/" gives "/sub").
std::string GetToken(std::string_view text, int n, std::string_view delimiter);
// Removes `count` fields starting at field `first`; the position where they began, or -1 (text unchanged).
int RemoveTokens(std::string& text, int first, std::string_view delimiter, int count);

// Position of the start marker found from `from` with an end marker behind it, or -1; `between`
// receives the text between the markers (empty when not found).
int GetTextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker, int from,
                   std::string& between);
// Deletes every start-marker ... end-marker range, markers included. A start marker without an end
// marker behind it stays with everything after it.
void RemoveBetween(std::string& text, std::string_view startMarker, std::string_view endMarker);

// "<\t>", "<\n>" and "<\r>" (the marker texts themselves) become TAB, LF and CR.
std::string UnescapeControlChars(std::string_view text);

// C atoi (leading white space, optional sign, digits; out-of-range values clamp to the int range),
// or `defaultValue` when the text holds no number.
int StrToIntDef(std::string_view text, int defaultValue);
// The same for 64-bit numbers.
int64_t StrToInt64Def(std::string_view text, int64_t defaultValue);

// Reads "day/month/year hour:minute:second" and its shorter forms ("5/3/2006", "5/3/2006 9:05",
// "14:30" on 1 January 2001) as local time. An empty text gives 2001-01-01 00:00:00. Time(0) when the
// day is outside 1..31, the month outside 1..12 or the year below 1900.
platform::Time ParseDateTime(std::string_view text);
// The same through `cache`, for many texts in a row.
platform::Time ParseDateTime(std::string_view text, platform::LocalTimeCache& cache);

// Calendar arithmetic in local wall-clock time: the time of day stays as it was across daylight-saving
// changes, and a day that the target month lacks runs into the next month (31 January + 1 month is
// 3 March, or 2 March in a leap year).
// True when the day of the month stayed the same.
bool AddMonthsToDate(platform::Time& time, int months);
// Day 0 means the last day of the month. True when the day lies in the same month.
bool SetDayOfMonth(platform::Time& time, int day);
void AddYearsToDate(platform::Time& time, int years);

// Locale date and time formatting. `locale` names a locale as setlocale does; the empty name is the
// user's locale from the environment (LC_ALL, LC_TIME, LANG). `time` null means now. `picture` null
// means the locale's format selected by `flags`; otherwise it is a strftime picture used as given.
// The result is the number of bytes written to `out`, 0 on failure (then `out` is empty).
inline constexpr const char* kUserDefaultLocale = "";
inline constexpr uint32_t kDateShortDate = 0x1;
inline constexpr uint32_t kDateLongDate = 0x2;
inline constexpr uint32_t kTimeNoSeconds = 0x2;

int FormatDate(const std::string& locale, uint32_t flags, const platform::Time* time, const char* picture,
               std::string& out);
int FormatTime(const std::string& locale, uint32_t flags, const platform::Time* time, const char* picture,
               std::string& out);

}  // namespace common
