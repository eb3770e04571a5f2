/*
 * Turns the person's choice into the filter of one search and words that filter as a summary.
 * MakeLogFilter resolves relative ranges against the `now` it is given, so a later search with the
 * same choice covers a later span. The mode and its counts are copied along with the dates,
 * because LogFilterSummary words the range from them. The end of the range is exclusive in spirit:
 * it is the midnight after the last day, which the summary has to step back from.
 */
#include "shell/logview/CZkLogFilter.h"

#include "common/FormatText.h"
#include "common/SizeDateText.h"
#include "common/TimeSizeSystem.h"

namespace {

constexpr int64_t kDay = 24 * 60 * 60;

platform::Time StartOfDay(platform::Time time) {
    // Goes through local calendar fields, as a day's start depends on the time zone and not on
    // whole multiples of 24 hours.
    const platform::LocalFields day = time.Breakdown();
    return platform::Time::FromLocal(day.year, day.month, day.day);
}

// The midnight that ends the day of `time`.
platform::Time EndOfDay(platform::Time time) {
    const platform::LocalFields day = time.Breakdown();
    // Hour 24 carries into the next date, so 31 March ends at 1 April 00:00. Adding kDay to the
    // day's start would be an hour off when the clocks change.
    return platform::Time::FromLocal(day.year, day.month, day.day, 24, 0, 0);
}

}  // namespace

CZkLogSelection CZkLogSelection::Defaults(platform::Time now) {
    CZkLogSelection selection;
    selection.m_timeFrom = now - 7 * kDay;
    selection.m_timeTo = now;
    return selection;
}

void CZkLogSelection::ResetForLog(const platform::Time* start, platform::Time now) {
    m_bError = m_bWarning = m_bGeneral = true;
    m_strProject.clear();
    m_timeTo = now;
    // Fields of the other mode keep their values: with a start the day count stays as it was,
    // without one the "from" date does.
    if (start) {
        m_timeFrom = *start;
        m_nMode = LogTimeMode::Between;
    } else {
        m_nLastDays = 7;
        m_nMode = LogTimeMode::LastDays;
    }
}

CZkLogFilter MakeLogFilter(const CZkLogSelection& selection, bool asked, platform::Time now,
                           const std::string& logFile) {
    CZkLogFilter filter;
    filter.m_bError = selection.m_bError;
    filter.m_bWarning = selection.m_bWarning;
    filter.m_bGeneral = selection.m_bGeneral;
    switch (selection.m_nMode) {
    case LogTimeMode::LastMonths:
        filter.m_timeFrom = now;
        // Steps back by calendar months, in place, so the span in days varies.
        common::AddMonthsToDate(filter.m_timeFrom, -selection.m_nLastMonths);
        break;
    // Counts back from the moment, not from midnight: 7 days before 15 May 10:00 is 8 May 10:00.
    case LogTimeMode::LastDays: filter.m_timeFrom = now - selection.m_nLastDays * kDay; break;
    case LogTimeMode::All:
    case LogTimeMode::Between:
        // All shares this branch, so its filter carries a "from" date too.
        filter.m_timeFrom = asked ? StartOfDay(selection.m_timeFrom) : selection.m_timeFrom;
        break;
    }
    // Applies in every mode, so entries written later today still fall inside a range that ends
    // "now".
    filter.m_timeTo = EndOfDay(selection.m_timeTo);
    filter.m_nMode = selection.m_nMode;
    filter.m_nLastDays = selection.m_nLastDays;
    filter.m_nLastMonths = selection.m_nLastMonths;
    filter.m_strProject = selection.m_strProject;
    // The held folder is not filled in here; a caller that reads through one must set m_logFolder
    // itself.
    filter.m_strLogFile = logFile;
    if (!filter.m_bError && !filter.m_bWarning && !filter.m_bGeneral)
        filter.m_bError = filter.m_bWarning = filter.m_bGeneral = true;
    return filter;
}

std::string LogFilterSummary(const CZkLogFilter& filter) {
    std::string text;
    // Between takes 60 seconds off the end to name the last day included: 16 May 00:00 becomes 15
    // May 23:59 and shows as 15 May.
    switch (filter.m_nMode) {
    case LogTimeMode::All: break;
    case LogTimeMode::Between:
        // In the user's order of day, month and year, as the list beside it shows its dates.
        text = "From " + common::FormatDateLocale(filter.m_timeFrom) + " to " + common::FormatDateLocale(filter.m_timeTo - 60);
        break;
    case LogTimeMode::LastMonths: text = common::FormatText("Last %d month(s)", filter.m_nLastMonths); break;
    case LogTimeMode::LastDays: text = common::FormatText("Last %d day(s)", filter.m_nLastDays); break;
    }
    // Each part ends in a two-character separator, "; " or ", ", which the last step relies on.
    if (!text.empty())
        text += "; ";
    if (!filter.m_strProject.empty())
        text += "Project '" + filter.m_strProject + "'; ";
    if (filter.m_bError && filter.m_bWarning && filter.m_bGeneral) {
        text += "All messages; ";
    } else {
        text += "Mensajes: ";
        if (filter.m_bError)
            text += "Error , ";
        if (filter.m_bGeneral)
            text += "General, ";
        if (filter.m_bWarning)
            text += "Atención, ";
    }
    // Drops the final separator: "Last 7 day(s); All messages; " becomes "Last 7 day(s); All
    // messages".
    if (!text.empty())
        text.erase(text.size() - 2);
    return text;
}
