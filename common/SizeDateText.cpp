/*
 * Converts between texts and values: byte counts, delimited fields, marked pieces, integers and
 * local dates. The number readers and the general date reading share one clamping digit loop,
 * while dates in the fixed stored form take a shorter path that falls back to the general one. The
 * calendar functions break a time into local fields, shift them and rebuild it, and change the
 * caller's time only when the result is valid. Locale formatting picks or derives a strftime
 * picture first and then runs it under a temporary locale object.
 */
#include "common/SizeDateText.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

#include "platform/core/LocalTimeCache.h"
#include "platform/core/TextParts.h"

namespace common {

namespace {

constexpr size_t npos = std::string::npos;

// Maps the negative "none" of the int positions to npos, the value std::string uses for it.
size_t ToPos(int position) { return position < 0 ? npos : static_cast<size_t>(position); }

// A blank before every third digit counted from the right; a count of digits that is a multiple of
// three gets a blank before the first digit too, which the callers strip.
std::string GroupDigits(uint64_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the smaller positions valid after each insertion: "1234567"
    // becomes "1234 567", then "1 234 567".
    for (int i = static_cast<int>(digits.size()) - 3; i >= 0; i -= 3)
        digits.insert(static_cast<size_t>(i), 1, ' ');
    return digits;
}

void RemoveOneLeadingBlank(std::string& text) {
    if (!text.empty() && text[0] == ' ')
        text.erase(0, 1);
}

std::string ScaledSize(uint64_t value) {
    static const char* const kUnits[] = {" bytes", " KB", " MB", " GB", " TB", " PB"};
    uint64_t quotient = value;
    int steps = 0;
    if (value >= 1024) {
        // Stops at 999 rather than 1023, so the whole part has at most three digits: 1024000 bytes
        // would be 1000 KB, takes one more step to quotient 0 and reads "0.98 MB".
        while (quotient > 999) {
            quotient /= 1024;
            ++steps;
        }
    }
    std::string fraction;
    if (steps > 0) {
        const uint64_t unit = uint64_t{1} << (10 * steps);
        // Always a point, whatever decimal separator the program's locale would give printf.
        char buffer[32];
        const double part = static_cast<double>(value - quotient * unit) / static_cast<double>(unit);
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, part, std::chars_format::fixed, 2);
        fraction.assign(buffer, written.ptr);
        // Example: 2047 bytes has quotient 1 and part 0.999, which is written as "1.00"; the
        // quotient becomes 2 and the text "2.0 KB".
        if (fraction[0] == '1')  // the fraction rounded up to a whole unit
            ++quotient;
        // Drops only a zero in the second decimal, so one decimal always stays: 1536 bytes goes
        // from "0.50" to "0.5" and gives "1.5 KB", and 2048 bytes gives "2.0 KB".
        if (fraction.size() > 3 && fraction[3] == '0')
            fraction.erase(3, 1);
        fraction.erase(0, 1);
    }
    std::string result = GroupDigits(quotient) + fraction;
    // A 64-bit count takes at most six divisions, one more than the units cover: 2^60 bytes reads
    // "1.0 2^60".
    if (steps < 6)
        result += kUnits[steps];
    else
        result += " 2^" + std::to_string(10 * steps);
    RemoveOneLeadingBlank(result);
    return result;
}

// C atoi with the clamping of the Windows run time; `found` tells whether a digit was read.
int64_t ParseLeadingInteger(std::string_view text, bool* found, int64_t low, int64_t high) {
    text = platform::TrimSpace(text, platform::TrimEnds::Front);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        any = true;
        const int digit = text[i] - '0';
        // The limit is tested before multiplying, so the sum never overflows, and a clamped value
        // stays clamped for the digits that follow. Negative numbers are built downwards because
        // `low` has no positive counterpart: "-2147483648" is reached exactly.
        if (!negative)
            value = value > (high - digit) / 10 ? high : value * 10 + digit;
        else
            value = value < (low + digit) / 10 ? low : value * 10 - digit;
    }
    if (found)
        *found = any;
    return value;
}

int Atoi(std::string_view text) { return static_cast<int>(ParseLeadingInteger(text, nullptr, INT_MIN, INT_MAX)); }

// The text from `from` up to but not including `to`. An empty or reversed range gives an empty
// view, and `to` may be npos, meaning up to the end, because substr cuts the length to what is
// there.
std::string_view Slice(std::string_view text, size_t from, size_t to) {
    if (from >= text.size() || to <= from)
        return {};
    return text.substr(from, to - from);
}

// Rebuilds a time from local calendar fields; mktime carries a day beyond the month's end into the
// next month. Invalid when the fields cannot be represented.
platform::Time Rebuild(const platform::LocalFields& f, int year, int month, int day) {
    return platform::Time::FromLocal(year, month, day, f.hour, f.minute, f.second);
}

// ---- locale formatting ----

class LocaleHandle {
public:
    // newlocale returns a null handle for a name the system does not know; test the object before
    // calling Info.
    explicit LocaleHandle(const std::string& name) : m_locale(newlocale(LC_ALL_MASK, name.c_str(), locale_t{})) {}
    ~LocaleHandle() {
        if (m_locale)
            freelocale(m_locale);
    }
    // A copy would free the same locale twice.
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    explicit operator bool() const { return m_locale != locale_t{}; }
    std::string Info(nl_item item) const { return nl_langinfo_l(item, m_locale); }
    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

// The search resumes behind the inserted text, so a replacement is not itself searched. `from`
// must not be empty, or the loop would find a match at every step and not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t pos = text.find(from); pos != npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// The locale has no long date picture; order weekday, day, month name and year the way its short
// date orders day, month and year.
std::string LongDatePicture(const LocaleHandle& locale) {
    // Examples: "%Y-%m-%d" puts the year first, "%m/%d/%Y" the month before the day, and
    // "%d/%m/%Y" matches neither test and takes the day-first picture.
    const std::string shortDate = locale.Info(D_FMT);
    const size_t day = shortDate.find("%d") != npos ? shortDate.find("%d") : shortDate.find("%e");
    const size_t month = shortDate.find("%m");
    const size_t year = shortDate.find_first_of("Yy") != npos ? shortDate.find_first_of("Yy") : npos;
    if (year != npos && year < day && year < month)
        return "%Y %B %-d, %A";
    if (month != npos && month < day)
        return "%A, %B %-d, %Y";
    return "%A, %-d %B %Y";
}

// The locale's time picture without the seconds and the separator before them.
std::string NoSecondsPicture(const LocaleHandle& locale) {
    std::string picture = locale.Info(T_FMT);
    // The shorthands hide the seconds, so they are spelled out before "%S" is searched. "%r" goes
    // first, so that a "%T" in its replacement is expanded too.
    ReplaceAll(picture, "%r", locale.Info(T_FMT_AMPM));
    ReplaceAll(picture, "%T", "%H:%M:%S");
    const size_t seconds = picture.find("%S");
    if (seconds == npos)
        return picture;
    size_t start = seconds;
    if (seconds > 0) {
        // Finds the end of the conversion in front, stepping over flag characters, so that
        // everything between it and the seconds goes too. In "%H:%M:%S" the seconds are at 6 and
        // the previous "%" at 3, so erasing starts at 5 and "%H:%M" is left; text behind the
        // seconds, such as " %p", stays.
        const size_t previous = picture.rfind('%', seconds - 1);
        if (previous != npos) {
            size_t end = previous + 1;
            while (end < seconds && std::string_view("-_0^#EO").find(picture[end]) != npos)
                ++end;
            start = end + 1;
        }
    }
    picture.erase(start, seconds + 2 - start);
    return picture;
}

// Decides how the flags are read: kDateLongDate and kTimeNoSeconds have the same value.
enum class Kind { Date, Time };

int FormatLocale(Kind kind, const std::string& localeName, uint32_t flags, const platform::Time* time,
                 const char* picture, std::string& out) {
    out.clear();
    LocaleHandle locale(localeName);
    if (!locale)
        return 0;
    std::string format;
    // A given picture wins over the flags.
    if (picture)
        format = picture;
    else if (kind == Kind::Date)
        format = (flags & kDateLongDate) ? LongDatePicture(locale) : locale.Info(D_FMT);
    else
        format = (flags & kTimeNoSeconds) ? NoSecondsPicture(locale) : locale.Info(T_FMT);
    const std::time_t seconds = static_cast<std::time_t>((time ? *time : platform::Time::Now()).Seconds());
    std::tm fields{};
    if (!localtime_r(&seconds, &fields))
        return 0;
    char buffer[260];
    // strftime_l returns 0 when the text does not fit the buffer, and also when the picture
    // produces no text, so the caller sees both as failure.
    const size_t written = strftime_l(buffer, sizeof buffer, format.c_str(), &fields, locale.Get());
    out.assign(buffer, written);
    return static_cast<int>(written);
}

}  // namespace

std::string FormatSize(uint64_t value, std::string_view pattern) {
    std::string text(pattern);
    const size_t scaled = text.find("%M");
    if (scaled != npos)
        text.replace(scaled, 2, ScaledSize(value));
    const size_t full = text.find("%B");
    // With 1536 and the pattern "%B %b" the result is "1 536 bytes". The search for "%b" starts at
    // the number, so one in front of it stays as it is.
    if (full != npos) {
        std::string grouped = GroupDigits(value);
        RemoveOneLeadingBlank(grouped);
        text.replace(full, 2, grouped);
        const size_t unit = text.find("%b", full);
        if (unit != npos)
            text.replace(unit, 2, "bytes");
    }
    return text;
}

uint64_t ParseSize(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int unit = 0;
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    // The first unit in table order that occurs anywhere in the text wins, and `unit` becomes the
    // number of multiplications by 1024; 0 means plain bytes.
    for (int i = 0; i < 5 && unit == 0; ++i) {
        if (upper.find(kUnits[i]) != npos)
            unit = i + 1;
    }
    std::string number;
    // Dropping everything else also drops the blanks between digit groups, so "1 536 bytes" reads
    // as 1536.
    for (char c : upper) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ',')
            number += c;
    }
    size_t i = 0;
    uint64_t whole = 0;
    for (; i < number.size() && std::isdigit(static_cast<unsigned char>(number[i])); ++i) {
        const uint64_t digit = static_cast<uint64_t>(number[i] - '0');
        whole = whole > (UINT64_MAX - digit) / 10 ? UINT64_MAX : whole * 10 + digit;
    }
    if (unit == 0)
        return whole;  // plain bytes have no decimals: the number ends at a point or comma
    // Sizes are typed with either decimal separator, whatever the locale ("1,5 KB" is 1536 bytes).
    double fraction = 0;
    if (i < number.size() && (number[i] == '.' || number[i] == ',')) {
        double weight = 0.1;
        for (++i; i < number.size() && std::isdigit(static_cast<unsigned char>(number[i])); ++i, weight /= 10)
            fraction += (number[i] - '0') * weight;
    }
    // A size beyond 64 bits stops at the largest count rather than wrapping round to a small one.
    for (int step = 0; step < unit; ++step) {
        whole = whole > UINT64_MAX / 1024 ? UINT64_MAX : whole * 1024;
        fraction *= 1024.0;
    }
    // Part of a byte is cut off: "0.3 KB" is 307.2 and counts as 307.
    const uint64_t part = static_cast<uint64_t>(std::floor(fraction));
    return whole > UINT64_MAX - part ? UINT64_MAX : whole + part;
}

int GetTokenCount(std::string_view text, std::string_view delimiter) {
    // Must come first: an empty delimiter is found at every position, and the loop below would not
    // advance.
    if (delimiter.empty())
        return 1;
    if (text.empty())
        return 0;
    int count = 0;
    size_t after = 0;
    for (size_t pos = text.find(delimiter); pos != npos; pos = text.find(delimiter, after)) {
        ++count;
        after = pos + delimiter.size();
    }
    if (count == 0)
        return 1;
    // Text behind the last delimiter is one more field: "a;b" and "a;b;" both count 2.
    return after < text.size() ? count + 1 : count;
}

std::string GetToken(std::string_view text, int n, std::string_view delimiter) {
    if (text.empty() || n < 0)
        return {};
    if (delimiter.empty())
        return n == 0 ? std::string(text) : std::string();
    size_t start = 0;
    size_t searchFrom = delimiter.size();  // field 0 keeps a delimiter that opens the text
    // This loop does count a delimiter that opens the text, so field 1 of "/sub/dir/" is "sub"
    // although field 0 is "/sub".
    for (int i = 0; i < n; ++i) {
        const size_t pos = text.find(delimiter, start);
        if (pos == npos)
            return {};
        start = pos + delimiter.size();
        searchFrom = start;
    }
    const size_t end = text.find(delimiter, searchFrom);
    // A field that starts at the end of the text comes back empty, just like a field that does not
    // exist.
    return std::string(Slice(text, start, end == npos ? text.size() : end));
}

int RemoveTokens(std::string& text, int first, std::string_view delimiter, int count) {
    if (text.empty() || count < 1 || first < 0 || delimiter.empty())
        return -1;
    size_t start = 0;
    for (int i = 0; i < first; ++i) {
        const size_t pos = text.find(delimiter, start);
        if (pos == npos)
            return -1;
        start = pos + delimiter.size();
    }
    size_t end = start;
    for (int i = 0; i < count; ++i) {
        const size_t pos = text.find(delimiter, end);
        if (pos == npos) {
            // Fewer fields than asked for: everything from the first one goes, but the delimiter
            // before it stays, so "a;b;c" without two fields from field 1 is "a;".
            text.erase(start);
            return static_cast<int>(start);
        }
        end = pos + delimiter.size();
    }
    // Stored lists rely on this: the text's last character stays ("a;b;" without field 1 is "a;;").
    if (end >= text.size())
        end = text.size() - 1;
    // The delimiter behind the last removed field goes with it: "a;b;c" without field 1 is "a;c".
    text.erase(start, end - start);
    return static_cast<int>(start);
}

int GetTextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker, int from,
                   std::string& between) {
    // Cleared before the search, so `between` must not be the string that `text` or a marker
    // views.
    between.clear();
    const size_t begin = from < 0 ? npos : text.find(startMarker, ToPos(from));
    if (begin == npos)
        return -1;
    const size_t inner = begin + startMarker.size();
    const size_t end = text.find(endMarker, inner);
    if (end == npos)
        return -1;
    between.assign(text.substr(inner, end - inner));
    // The position is that of the start marker, not of the text behind it: "<a>x</a>" with markers
    // "<a>" and "</a>" gives 0 and "x".
    return static_cast<int>(begin);
}

void RemoveBetween(std::string& text, std::string_view startMarker, std::string_view endMarker) {
    if (startMarker.empty() && endMarker.empty())
        return;  // nothing to delete, and no progress to make
    // Working on a copy leaves `text` intact until the end, so the markers may be views into it.
    std::string copy = text;
    size_t from = 0;
    for (;;) {
        const size_t begin = copy.find(startMarker, from);
        if (begin == npos)
            break;
        const size_t end = copy.find(endMarker, begin + startMarker.size());
        if (end == npos)
            break;
        copy.erase(begin, end + endMarker.size() - begin);
        // Continues where the range was cut out: "a[x]b[y]c" becomes "ab[y]c", then "abc". Each
        // pass removes at least one character, since one marker is not empty, so the loop ends.
        from = begin;
    }
    text = std::move(copy);
}

std::string UnescapeControlChars(std::string_view text) {
    std::string result(text);
    // Each marker is four characters, with a real backslash. The passes do not disturb one
    // another, because the inserted control characters occur in no marker.
    ReplaceAll(result, "<\\t>", "\t");
    ReplaceAll(result, "<\\n>", "\n");
    ReplaceAll(result, "<\\r>", "\r");
    return result;
}

int StrToIntDef(std::string_view text, int defaultValue) {
    bool found = false;
    const int64_t value = ParseLeadingInteger(text, &found, INT_MIN, INT_MAX);
    // Testing `found` rather than the value keeps a stored "0" apart from text without a number;
    // "12abc" gives 12, and a lone "-" gives the default.
    return found ? static_cast<int>(value) : defaultValue;
}

int64_t StrToInt64Def(std::string_view text, int64_t defaultValue) {
    bool found = false;
    const int64_t value = ParseLeadingInteger(text, &found, INT64_MIN, INT64_MAX);
    return found ? value : defaultValue;
}

namespace {

// The `count` digits at `at`; -1 when one of them is not a digit.
int StoredDigits(std::string_view text, size_t at, size_t count) {
    // The caller must make sure that `at + count` lies within the text; ReadStoredForm checks the
    // length of 19 first.
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const int digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit < 0 || digit > 9)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// "dd/mm/yyyy hh:mm:ss", the form every catalogue line stores (a million in a large catalogue), read
// without the searches of the general reading, which gives the same fields for it. False for any
// other text.
bool ReadStoredForm(std::string_view text, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return false;
    const int fields[] = {StoredDigits(text, 6, 4),  StoredDigits(text, 3, 2),  StoredDigits(text, 0, 2),
                          StoredDigits(text, 11, 2), StoredDigits(text, 14, 2), StoredDigits(text, 17, 2)};
    // The outputs are written only after all fields have passed, so a refused text leaves the
    // caller's defaults in place. Ranges are not checked here: "99/99/2006 00:00:00" is accepted
    // and left to the caller's test.
    for (const int field : fields) {
        if (field < 0)
            return false;
    }
    year = fields[0];
    month = fields[1];
    day = fields[2];
    hour = fields[3];
    minute = fields[4];
    second = fields[5];
    return true;
}

// Through the cache when there is one.
platform::Time ParseDateTimeThrough(std::string_view raw, platform::LocalTimeCache* cache) {
    // These values stand for whatever the text leaves out, which is how "14:30" gets its date and
    // a bare date its midnight.
    int year = 2001, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (const std::string_view text = platform::TrimSpace(raw);
        !text.empty() && !ReadStoredForm(raw, year, month, day, hour, minute, second)) {
        const size_t slash1 = text.find('/');
        const size_t slash2 = slash1 == npos ? npos : text.find('/', slash1 + 1);
        // The date is read only with both slashes present; otherwise the default day stays.
        if (slash2 != npos) {
            day = Atoi(text.substr(0, slash1));
            month = Atoi(Slice(text, slash1 + 1, slash2));
            year = Atoi(Slice(text, slash2 + 1, text.find(' ', slash2 + 1)));
        }
        const size_t colon1 = text.find(':');
        if (colon1 != npos) {
            // The hour is the number in front of the colon, counted from the blank that separates
            // it from the date.
            size_t hourStart = text.find(' ', colon1 >= 3 ? colon1 - 3 : 0);
            if (hourStart == npos || hourStart > colon1)
                hourStart = 0;
            hour = Atoi(Slice(text, hourStart, colon1));
            const size_t colon2 = text.find(':', colon1 + 1);
            if (colon2 != npos) {
                minute = Atoi(Slice(text, colon1 + 1, colon2));
                second = Atoi(text.substr(colon2 + 1));
            } else {
                minute = Atoi(text.substr(colon1 + 1));
            }
        }
    }
    // A coarse test that does not know month lengths: 31/2 passes it. Hours, minutes and seconds
    // are not tested here.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900)
        return platform::Time(0);
    const platform::Time time = cache ? cache->FromLocal(year, month, day, hour, minute, second)
                                      : platform::Time::FromLocal(year, month, day, hour, minute, second);
    return time.IsValid() ? time : platform::Time(0);
}

}  // namespace

platform::Time ParseDateTime(std::string_view raw) { return ParseDateTimeThrough(raw, nullptr); }

platform::Time ParseDateTime(std::string_view raw, platform::LocalTimeCache& cache) {
    return ParseDateTimeThrough(raw, &cache);
}

bool AddMonthsToDate(platform::Time& time, int months) {
    if (months == 0)
        return true;
    const platform::LocalFields f = time.Breakdown();
    // Counts months from 0 so that division gives the year shift, in 64 bits so that no int value
    // of `months` overflows.
    const int64_t shifted = int64_t{f.month} - 1 + months;
    int64_t yearShift = shifted / 12;
    int64_t monthIndex = shifted % 12;
    // Division rounds towards zero, so a negative remainder needs a correction: January minus 1
    // month gives -1, which becomes index 11 of the year before.
    if (monthIndex < 0) {
        monthIndex += 12;
        --yearShift;
    }
    const platform::Time moved =
        Rebuild(f, static_cast<int>(f.year + yearShift), static_cast<int>(monthIndex + 1), f.day);
    if (!moved.IsValid())
        return false;
    time = moved;
    // False has two meanings: here the time has already moved but its day ran over into the next
    // month, while the return above left it unchanged.
    return time.Breakdown().day == f.day;
}

bool SetDayOfMonth(platform::Time& time, int day) {
    const platform::LocalFields f = time.Breakdown();
    // Day 0 of the following month is the last day of this one.
    const platform::Time moved = day == 0 ? Rebuild(f, f.year, f.month + 1, 0) : Rebuild(f, f.year, f.month, day < 1 ? 1 : day);
    if (!moved.IsValid())
        return false;
    time = moved;
    // As with months, the time has changed even when the answer is false: day 31 in April gives 1
    // May. Negative days were raised to 1 above.
    return day == 0 || time.Breakdown().month == f.month;
}

void AddYearsToDate(platform::Time& time, int years) {
    if (years == 0)
        return;
    const platform::LocalFields f = time.Breakdown();
    // Added in 64 bits, so that a large `years` can be tested against the int range instead of
    // overflowing.
    const int64_t year = int64_t{f.year} + years;
    if (year < INT_MIN || year > INT_MAX)
        return;  // beyond any calendar
    // 29 February runs into 1 March when the target year is not a leap year, and nothing reports
    // this to the caller.
    const platform::Time moved = Rebuild(f, static_cast<int>(year), f.month, f.day);
    if (moved.IsValid())
        time = moved;
}

int FormatDate(const std::string& locale, uint32_t flags, const platform::Time* time, const char* picture,
               std::string& out) {
    return FormatLocale(Kind::Date, locale, flags, time, picture, out);
}

int FormatTime(const std::string& locale, uint32_t flags, const platform::Time* time, const char* picture,
               std::string& out) {
    return FormatLocale(Kind::Time, locale, flags, time, picture, out);
}

}  // namespace common
