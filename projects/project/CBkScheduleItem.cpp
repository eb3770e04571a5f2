/*
 * Turns a schedule entry into one line of separated fields and back. Writing and reading share
 * fixed field positions, 0 for the time up to 11 for the command after the run, so a change to one
 * side has to be made in the other. Free texts are checked when they are set, before they can
 * reach a line, while numbers and the time are checked when a line is read. New entries get an id
 * that no entry of the given list holds.
 */
#include "projects/project/CBkScheduleItem.h"

#include <algorithm>
#include <limits>

#include "common/SizeDateText.h"
#include "projects/stored/StoredFields.h"
#include "projects/stored/StrictFields.h"
#include "projects/stored/TimeBasedId.h"

namespace {

// The weekday mask with every day, Monday (1) to Sunday (64).
constexpr int kAllWeekdays = 127;

// The years the date editor offers for a run on a date.
constexpr int kFirstYear = 1752;
constexpr int kLastYear = 9999;

// "HH:MM", as the entry stores its time: 00:00 to 23:59.
bool IsClockTime(const std::string& text) {
    const auto digit = [&text](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    // The length test has to come first: the indexes after it rely on five characters being there.
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return false;
    // Only the tens of the minutes need a limit, as any last digit will do: "19:59" passes,
    // "24:00" fails on the hour and "19:75" on the 7.
    return (text[0] - '0') * 10 + (text[1] - '0') < 24 && text[3] < '6';
}

template <class Enum>
int Number(Enum value) {
    return static_cast<int>(value);
}

}  // namespace

platform::Status CBkScheduleItem::SetWaitProject(const std::string& name) {
    platform::Status checked = projects::CheckFieldText(name, "El nombre del proyecto a esperar \"" + name + "\"");
    // A refused text leaves the old one in place; a separator inside it would shift every later
    // field of the line.
    if (checked)
        m_waitProject = name;
    return checked;
}

platform::Status CBkScheduleItem::SetRunAfterCommand(const std::string& command) {
    platform::Status checked = projects::CheckFieldText(command, "El comando \"" + command + "\"");
    if (checked)
        m_runAfterCommand = command;
    return checked;
}

std::string CBkScheduleItem::ToLine() const {
    const std::string sep(1, projects::kFieldSeparator);
    std::string line = Time.Format("%H:%M");
    for (int number : {Number(Kind), Day, Month, Year, Number(WaitKind)})
        line += sep + std::to_string(number);
    line += sep + m_waitProject;
    for (int number : {Number(BackupType), Enabled ? 1 : 0, static_cast<int>(Id), Number(RunAfterKind)})
        line += sep + std::to_string(number);
    return line + sep + m_runAfterCommand;
}

// Members are assigned while the fields are checked, so after a failure the entry is already
// partly overwritten and the status must be looked at before using it.
platform::Status CBkScheduleItem::FromLine(const std::string& line, platform::Time now) {
    projects::StrictFields fields(line);
    // Lines of older versions may end before the id or before the command after the run.
    fields.RequireCount(9, 12);
    const platform::LocalFields today = now.Breakdown();
    constexpr int64_t kAnyNumber = std::numeric_limits<int32_t>::max();

    const std::string& time = fields.Text(0);
    if (!IsClockTime(time))
        fields.Damage(0, "no es una hora (HH:MM)");
    // Damaged text is replaced by midnight, so the parser only gets a time that passed the check.
    Time = common::ParseDateTime(IsClockTime(time) ? time : "00:00");
    Kind = static_cast<projects::ScheduleKind>(fields.Number(1, 0, Number(projects::ScheduleKind::OnDate)));
    // Weekly and monthly entries keep today's month and year; a yearly one replaces the month, a
    // dated one both.
    Month = today.month;
    Year = today.year;
    switch (Kind) {
    case projects::ScheduleKind::Weekly:
        // Here Day is a mask of weekdays, not a day number: Monday and Sunday give 1 + 64 = 65.
        Day = static_cast<int>(fields.Number(2, 0, kAllWeekdays));
        break;
    case projects::ScheduleKind::Monthly:
        Day = static_cast<int>(fields.Number(2, 0, 31));
        break;
    case projects::ScheduleKind::Yearly:
        Day = static_cast<int>(fields.Number(2, 0, 31));
        Month = static_cast<int>(fields.Number(3, 1, 12));
        break;
    default:
        Day = static_cast<int>(fields.Number(2, 1, 31));
        Month = static_cast<int>(fields.Number(3, 1, 12));
        Year = static_cast<int>(fields.Number(4, kFirstYear, kLastYear));
        break;
    }
    // The month and the year a kind does not use still hold the numbers the entry had when stored.
    const size_t firstUnused = Kind == projects::ScheduleKind::OnDate   ? 5
                               : Kind == projects::ScheduleKind::Yearly ? 4
                                                                        : 3;
    // Checked as 32-bit numbers, then dropped.
    for (size_t n = firstUnused; n < 5; ++n)
        (void)fields.Number(n, -kAnyNumber - 1, kAnyNumber);

    WaitKind = static_cast<projects::ScheduleWait>(fields.Number(5, 0, Number(projects::ScheduleWait::ForProject)));
    m_waitProject = fields.Text(6);
    BackupType = static_cast<projects::ScheduleBackup>(fields.Number(7, 0, Number(projects::ScheduleBackup::Full)));
    Enabled = fields.Number(8, 0, 1) == 1;
    // A line of nine fields ends at index 8, so the id falls back to 0.
    Id = static_cast<int32_t>(fields.NumberOr(9, 0, kAnyNumber, 0));
    RunAfterKind = static_cast<projects::ScheduleRunAfter>(
        fields.NumberOr(10, 0, Number(projects::ScheduleRunAfter::Command), 0));
    m_runAfterCommand = fields.Text(11);
    return fields.Result();
}

namespace projects {

int32_t NewScheduleId(const std::vector<CBkScheduleItem>& schedule) {
    return NewTimeBasedId([&schedule](int32_t id) {
        return std::any_of(schedule.begin(), schedule.end(), [id](const auto& item) { return item.Id == id; });
    });
}

}  // namespace projects
