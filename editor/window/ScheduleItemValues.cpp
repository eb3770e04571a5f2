/*
 * Translates between a schedule item and the dialog's values in both directions. The item's Day
 * field changes meaning with its kind: a weekday mask for weekly, the list index for monthly and
 * yearly, the day of the month for a chosen date. ScheduleValuesOf and TakeScheduleValues must
 * therefore agree kind by kind, or an item would change merely by being opened and stored.
 */
#include "editor/window/ScheduleItemValues.h"

#include "gui/widgets/StoredText.h"
#include "projects/project/CBkScheduleItem.h"

namespace editor {
namespace {

// The bit at each position belongs to the dialog's weekday of the same index, Monday first.
constexpr int kWeekdayBits[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

void WorkingDays(CScheduleEditDialog::Values& values) {
    for (int day = 0; day < 7; ++day)
        values.weekdays[day] = day < 5;
}

}  // namespace

CScheduleEditDialog::Values NewScheduleValues(int projectBackupType, platform::Time now) {
    CScheduleEditDialog::Values values;
    values.kind = CScheduleEditDialog::kWeekly;
    WorkingDays(values);
    values.dayIndex = 0;
    values.monthIndex = 0;
    values.time = now;
    values.date = now;
    values.backupType = 0;
    values.projectBackupType = projectBackupType;
    values.enabled = true;
    return values;
}

CScheduleEditDialog::Values ScheduleValuesOf(const CBkScheduleItem& item, int projectBackupType, platform::Time now) {
    CScheduleEditDialog::Values values;
    // The cast relies on the item's kinds having the same numbers as the dialog's; the way back
    // maps them one by one.
    values.kind = static_cast<int>(item.Kind);
    // Defaults go in first and the switch replaces those the kind uses, so a monthly item still
    // offers Monday to Friday if the user changes it to weekly.
    WorkingDays(values);
    values.dayIndex = 0;
    values.monthIndex = now.Breakdown().month - 1;
    values.time = item.Time;
    values.date = now;
    switch (item.Kind) {
    case projects::ScheduleKind::Weekly:
        for (int day = 0; day < 7; ++day)
            values.weekdays[day] = (item.Day & kWeekdayBits[day]) != 0;
        break;
    case projects::ScheduleKind::Monthly:
        values.dayIndex = item.Day;
        break;
    case projects::ScheduleKind::Yearly:
        values.dayIndex = item.Day;
        // The item counts months from 1 and the list from 0, so March is 3 here and 2 there.
        values.monthIndex = item.Month - 1;
        break;
    case projects::ScheduleKind::OnDate:
        values.date = platform::Time::FromLocal(item.Year, item.Month, item.Day);
        break;
    default:
        break;
    }
    values.backupType = static_cast<int>(item.BackupType);
    values.projectBackupType = projectBackupType;
    values.enabled = item.Enabled;
    values.waitKind = static_cast<int>(item.WaitKind);
    values.waitProject = gui::ShownText(item.GetWaitProject());
    values.runKind = static_cast<int>(item.RunAfterKind);
    values.command = gui::ShownText(item.GetRunAfterCommand());
    return values;
}

bool TakeScheduleValues(const CScheduleEditDialog::Values& values, platform::Time now, CBkScheduleItem& item) {
    // All changes go to a copy, and the two texts, the only steps that can fail, come first; the
    // item is assigned at the end.
    CBkScheduleItem made = item;
    if (!made.SetWaitProject(gui::TakenText(values.waitProject, item.GetWaitProject())) ||
        !made.SetRunAfterCommand(gui::TakenText(values.command, item.GetRunAfterCommand())))
        return false;
    const platform::LocalFields today = now.Breakdown();
    made.Time = values.time;
    made.Month = today.month;
    made.Year = today.year;
    switch (values.kind) {
    case CScheduleEditDialog::kWeekly:
        made.Kind = projects::ScheduleKind::Weekly;
        // The copy still holds the old Day, whose bits would otherwise mix with the new ones. With
        // no day ticked it stays 0.
        made.Day = 0;
        for (int day = 0; day < 7; ++day) {
            if (values.weekdays[day])
                made.Day |= kWeekdayBits[day];
        }
        break;
    case CScheduleEditDialog::kMonthly:
        made.Kind = projects::ScheduleKind::Monthly;
        made.Day = values.dayIndex;
        break;
    case CScheduleEditDialog::kYearly:
        made.Kind = projects::ScheduleKind::Yearly;
        made.Day = values.dayIndex;
        made.Month = values.monthIndex + 1;
        break;
    case CScheduleEditDialog::kChosenDay: {
        const platform::LocalFields date = values.date.Breakdown();
        made.Kind = projects::ScheduleKind::OnDate;
        made.Day = date.day;
        made.Month = date.month;
        made.Year = date.year;
        break;
    }
    default:
        // An unknown kind becomes weekly on Monday.
        made.Kind = projects::ScheduleKind::Weekly;
        made.Day = 0x01;
        break;
    }
    made.WaitKind = static_cast<projects::ScheduleWait>(values.waitKind);
    made.RunAfterKind = static_cast<projects::ScheduleRunAfter>(values.runKind);
    // Only 1 means a full backup; any other number falls back to the project's type.
    made.BackupType = values.backupType == 1 ? projects::ScheduleBackup::Full : projects::ScheduleBackup::ProjectType;
    made.Enabled = values.enabled;
    item = made;
    return true;
}

}  // namespace editor
