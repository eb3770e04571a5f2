#include "projects/project/CBkScheduleItem.h"

#include <algorithm>

#include "common/SizeDateText.h"
#include "projects/stored/StoredFields.h"
#include "projects/stored/TimeBasedId.h"

namespace {

int FieldInt(const std::vector<std::string>& fields, size_t n) {
    return common::StrToIntDef(projects::Field(fields, n), 0);
}

template <class Enum>
Enum FieldEnum(const std::vector<std::string>& fields, size_t n) {
    return static_cast<Enum>(FieldInt(fields, n));
}

template <class Enum>
int Number(Enum value) {
    return static_cast<int>(value);
}

int Clamped(int value, int low, int high) {
    projects::ClampInt(value, low, high);
    return value;
}

}  // namespace

platform::Status CBkScheduleItem::SetWaitProject(const std::string& name) {
    platform::Status checked = projects::CheckFieldText(name, "El nombre del proyecto a esperar \"" + name + "\"");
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

void CBkScheduleItem::FromLine(const std::string& line, platform::Time now) {
    const std::vector<std::string> fields = projects::SplitFields(line);
    const platform::LocalFields today = now.Breakdown();

    Time = common::ParseDateTime(projects::Field(fields, 0));
    Kind = FieldEnum<projects::ScheduleKind>(fields, 1);
    Month = today.month;
    Year = today.year;
    switch (Kind) {
    case projects::ScheduleKind::Weekly:
        Day = FieldInt(fields, 2);
        break;
    case projects::ScheduleKind::Monthly:
        Day = Clamped(FieldInt(fields, 2), 0, 31);
        break;
    case projects::ScheduleKind::Yearly:
        Day = Clamped(FieldInt(fields, 2), 0, 31);
        Month = Clamped(FieldInt(fields, 3), 1, 12);
        break;
    case projects::ScheduleKind::OnDate:
        Day = Clamped(FieldInt(fields, 2), 1, 31);
        Month = Clamped(FieldInt(fields, 3), 1, 12);
        Year = Clamped(FieldInt(fields, 4), 2000, 2037);
        break;
    default:  // manual starts are never stored
        Kind = projects::ScheduleKind::Weekly;
        Day = 1;
        break;
    }

    WaitKind = FieldEnum<projects::ScheduleWait>(fields, 5);
    m_waitProject = projects::Field(fields, 6);
    BackupType = FieldEnum<projects::ScheduleBackup>(fields, 7);
    if (BackupType > projects::ScheduleBackup::Full)
        BackupType = projects::ScheduleBackup::ProjectType;
    Enabled = projects::Field(fields, 8) != "0";
    Id = FieldInt(fields, 9);
    if (projects::Field(fields, 10).empty()) {
        RunAfterKind = projects::ScheduleRunAfter::None;
        m_runAfterCommand.clear();
    } else {
        RunAfterKind = FieldEnum<projects::ScheduleRunAfter>(fields, 10);
        m_runAfterCommand = projects::Field(fields, 11);
    }
}

namespace projects {

int32_t NewScheduleId(const std::vector<CBkScheduleItem>& schedule) {
    return NewTimeBasedId([&schedule](int32_t id) {
        return std::any_of(schedule.begin(), schedule.end(), [id](const auto& item) { return item.Id == id; });
    });
}

}  // namespace projects
