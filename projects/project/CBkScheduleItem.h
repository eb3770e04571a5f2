#pragma once
// One schedule entry of a project and its stored line (project.cfg, [Schedule] Item%d):
// "%H:%M;kind;day;month;year;wait kind;wait project;backup type;enabled;id;run-after kind;command".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Time.h"

namespace projects {

enum class ScheduleKind {
    Weekly = 0,
    Monthly = 1,
    Yearly = 2,
    OnDate = 3,
    ManualStart = 4,  // made at run time only; never read back from a file
};

enum class ScheduleWait {
    None = 0,
    ForProject = 1,  // wait for the end of the wait project's task
};

enum class ScheduleRunAfter {
    None = 0,
    Command = 1,  // run the command
};

// What a scheduled run stores.
enum class ScheduleBackup {
    ProjectType = 0,  // the project's own type
    Full = 1,
};

}  // namespace projects

class CBkScheduleItem {
public:
    int32_t GetId() const { return Id; }

    // Refused (a failure whose text is a message for the user; nothing changed) when the text would
    // break the stored line: a ";" or a line break.
    const std::string& GetWaitProject() const { return m_waitProject; }
    platform::Status SetWaitProject(const std::string& name);
    const std::string& GetRunAfterCommand() const { return m_runAfterCommand; }
    platform::Status SetRunAfterCommand(const std::string& command);

    std::string ToLine() const;
    // Fills the entry from a stored line, strictly: every field must be of its type and range (a
    // time 00:00..23:59, a known kind, a day and a month the kind allows, 0 or 1 for the switches),
    // from 9 fields (older lines end before the id) to the 12 ToLine writes. Otherwise a failure
    // whose text says which field is damaged ("no se puede leer: el campo 2 (\"semanal\") no es un
    // número"), for the project to name with its key; the entry then holds what could be read.
    // Month and year that the kind does not use come from `now`. A missing or zero id stays 0: the
    // project gives the entry its id.
    platform::Status FromLine(const std::string& line, platform::Time now);

    platform::Time Time = platform::Time::FromLocal(2001, 1, 1);  // only hours and minutes count
    projects::ScheduleKind Kind = projects::ScheduleKind::Weekly;
    int Day = 0;     // weekly: weekday mask, 1 Monday ... 64 Sunday; monthly, yearly: day, 0 = last
    int Month = 1;   // yearly and on a date: 1..12
    int Year = 2000; // on a date: 1752..9999, the date editor's years
    projects::ScheduleWait WaitKind = projects::ScheduleWait::None;
    projects::ScheduleRunAfter RunAfterKind = projects::ScheduleRunAfter::None;
    projects::ScheduleBackup BackupType = projects::ScheduleBackup::ProjectType;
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
