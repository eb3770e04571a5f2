#pragma once
// What the log viewer searches for: the person's choice in the selection dialog (CZkLogSelection,
// kept for the viewer's life) and the filter one search runs with (CZkLogFilter), made from the
// choice at the moment the search starts, with the summary the viewer shows above its list.

#include <string>
#include <vector>

#include "platform/core/HeldFolder.h"
#include "platform/core/Time.h"

// Time selection modes.
enum class LogTimeMode { All = 0, Between = 1, LastMonths = 2, LastDays = 3 };

struct CZkLogFilter {
    bool m_bError = true;
    bool m_bWarning = true;
    bool m_bGeneral = true;  // N lines, any other type letter, and lines without a type
    platform::Time m_timeFrom;
    platform::Time m_timeTo;
    int m_nLastDays = 1;
    int m_nLastMonths = 1;
    LogTimeMode m_nMode = LogTimeMode::All;
    std::string m_strProject;  // empty: every project
    std::string m_strLogFile;
    // The folder the log lies in, held since the program's start: the log is read through it by
    // its name there. None: by its path.
    platform::HeldFolder m_logFolder;
};

struct CZkLogSelection {
    bool m_bError = true;
    bool m_bWarning = true;
    bool m_bGeneral = true;
    platform::Time m_timeFrom;
    platform::Time m_timeTo;
    int m_nLastDays = 1;
    int m_nLastMonths = 1;
    LogTimeMode m_nMode = LogTimeMode::All;
    std::string m_strProject;

    // A new choice: every type, every message, "between" a week ago and now.
    static CZkLogSelection Defaults(platform::Time now);
    // What opening the viewer on a log sets: every type and project, from `start` to the end of
    // today when given, else the last 7 days.
    void ResetForLog(const platform::Time* start, platform::Time now);
};

// The filter of a search started now. `asked`: the person just confirmed the selection dialog, so a
// "from" date counts from the start of its day; otherwise it is taken to the second (a start time
// handed over by the program). No type chosen means every type.
CZkLogFilter MakeLogFilter(const CZkLogSelection& selection, bool asked, platform::Time now,
                           const std::string& logFile);

// "Last 5 day(s); Project 'P'; Mensajes: Error , Atención" and its kin.
std::string LogFilterSummary(const CZkLogFilter& filter);
