#pragma once
// One schedule entry of a project and its stored line (project.cfg, [Schedule] Item%d):
// "%H:%M;kind;day;month;year;wait kind;wait project;backup type;enabled;id;run-after kind;command".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Time.h"

class CBkScheduleItem {
public:
    // Kind
    static constexpr int kWeekly = 0;
    static constexpr int kMonthly = 1;
    static constexpr int kYearly = 2;
    static constexpr int kOnDate = 3;
    static constexpr int kManualStart = 4;  // made at run time only; never read back from a file

    int32_t GetId() const { return Id; }

    // Refused (false, with a message for the user in `error`) when the text would break the stored
    // line: a ";" or a line break.
    const std::string& GetWaitProject() const { return m_waitProject; }
    bool SetWaitProject(const std::string& name, std::string* error = nullptr);
    const std::string& GetRunAfterCommand() const { return m_runAfterCommand; }
    bool SetRunAfterCommand(const std::string& command, std::string* error = nullptr);

    std::string ToLine() const;
    // Fills the entry from a stored line. Month and year that the kind does not store come from
    // `now`; out-of-range numbers are clamped; an unknown kind reads as weekly on day 1. A missing or
    // zero id stays 0: the project gives the entry its id.
    void FromLine(const std::string& line, platform::Time now);

    platform::Time Time = platform::Time::FromLocal(2001, 1, 1);  // only hours and minutes count
    int Kind = kWeekly;
    int Day = 0;     // weekly: weekday mask, 1 Monday ... 64 Sunday; monthly, yearly: day, 0 = last
    int Month = 1;   // yearly and on a date: 1..12
    int Year = 2000; // on a date: 2000..2037
    int WaitKind = 0;      // 0 none, 1 wait for the end of WaitProject's task
    int RunAfterKind = 0;  // 0 none, 1 run the command
    int BackupType = 0;    // 0 the project's type, 1 full
    bool Enabled = true;
    int32_t Id = 0;        // unique within the project's schedule; 0 = none yet

private:
    std::string m_waitProject;
    std::string m_runAfterCommand;
};

namespace projects {

// A schedule id that no entry of the list has: the current second, or the next free one.
int32_t NewScheduleId(const std::vector<CBkScheduleItem>& schedule);

}  // namespace projects
