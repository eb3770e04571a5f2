/*
 * Turns a schedule item into the single line shown for it in a list. The time of day is formatted
 * first, then the item's kind decides how the rest is worded and how its Day field is read: as a
 * set of weekday bits, as a day of the month with 0 for the last one, or as part of a full date.
 * Items whose numbers make no sense get a short fixed text instead of a line.
 */
#include "editor/pages/ScheduleText.h"

#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "projects/project/CBkScheduleItem.h"

namespace editor {

namespace {

constexpr const char* kMonths[12] = {"Enero", "Febrero", "Marzo",  "Abril",      "May",       "Junio",
                                     "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Each entry ends in a comma and a blank, two bytes, which FormatScheduleText cuts off after the
// last day.
constexpr const char* kWeekdays[7] = {"Lun, ", "Mar, ", "Mié, ", "Ju, ", "Vi, ", "Sab, ", "Dom, "};

std::string TimeOfDay(platform::Time time) {
    std::string text;
    common::FormatTime(common::kUserDefaultLocale, common::kTimeNoSeconds, &time, nullptr, text);
    return text;
}

// The day as a date at midnight, or nothing when the calendar has no such day.
bool ExistingDate(int year, int month, int day, platform::Time& date) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    date = platform::Time::FromLocal(year, month, day);
    if (!date.IsValid())
        return false;
    // Read back and compared, so that a date which was moved on in the conversion, say 31 April
    // turned into 1 May, counts as not existing.
    const platform::LocalFields fields = date.Breakdown();
    return fields.year == year && fields.month == month && fields.day == day;
}

}  // namespace

std::string MonthName(int month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string();
}

std::string FormatScheduleText(const CBkScheduleItem& item) {
    const std::string time = TimeOfDay(item.Time);
    switch (item.Kind) {
    case projects::ScheduleKind::Weekly: {
        std::string text = common::FormatText("A  %s, Cada semana en", time.c_str());
        bool any = false;
        for (int day = 0; day < 7; ++day) {
            // Bit 0 is Monday and bit 6 Sunday: a Day of 5 has bits 0 and 2 set and gives "Lun,
            // Mié".
            if (item.Day & (1 << day)) {
                text += kWeekdays[day];
                any = true;
            }
        }
        // Without a weekday there is no trailing separator, and the cut would take the last two
        // letters of the sentence instead.
        if (any)
            text.resize(text.size() - 2);
        return text;
    }
    case projects::ScheduleKind::Monthly:
        if (item.Day < 0)
            return "Bad month day";
        if (item.Day == 0)
            return common::FormatText("A  %s, Cada último día del mes", time.c_str());
        return common::FormatText("a  %s, Cada mes en    %d día", time.c_str(), item.Day);
    case projects::ScheduleKind::Yearly:
        if (item.Day < 0)
            return "Bad month day";
        // Tested before the month is named, because MonthName gives an empty text outside 1 ...
        // 12.
        if (item.Month < 1 || item.Month > 12 || item.Day > 31)
            return "Wrong date";
        if (item.Day == 0)
            return common::FormatText("A  %s, Cada último día de%s", time.c_str(), MonthName(item.Month).c_str());
        return common::FormatText("A  %s, Cada  %s en %d día", time.c_str(), MonthName(item.Month).c_str(), item.Day);
    case projects::ScheduleKind::OnDate: {
        platform::Time date;
        if (!ExistingDate(item.Year, item.Month, item.Day, date))
            return "Wrong date";
        std::string day;
        common::FormatDate(common::kUserDefaultLocale, common::kDateShortDate, &date, nullptr, day);
        return common::FormatText("At %s, on %s", time.c_str(), day.c_str());
    }
    default:
        return "Unknown";
    }
}

}  // namespace editor
