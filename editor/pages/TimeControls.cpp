/*
 * Converts between the program's time value and the separate time and date pickers, and sets up
 * the controls that depend on a schedule item's kind. A picker holds part of a time, so the way
 * back takes a second time that supplies the missing part.
 */
#include "editor/pages/TimeControls.h"

#include <QCheckBox>
#include <QComboBox>

namespace editor {

QTime ToQTime(platform::Time time) {
    const platform::LocalFields fields = time.Breakdown();
    return QTime(fields.hour, fields.minute);
}

QDate ToQDate(platform::Time time) {
    const platform::LocalFields fields = time.Breakdown();
    return QDate(fields.year, fields.month, fields.day);
}

// A picker at 14:05 with a day of 24 December 23:59:30 gives 24 December 14:05:00.
platform::Time FromQTime(QTime time, platform::Time day) {
    platform::LocalFields fields = day.Breakdown();
    fields.hour = time.hour();
    fields.minute = time.minute();
    fields.second = 0;
    return platform::Time::FromLocal(fields);
}

platform::Time FromQDate(QDate date, platform::Time time) {
    platform::LocalFields fields = time.Breakdown();
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    return platform::Time::FromLocal(fields);
}

namespace {

void ShowControl(QWidget* control, bool shown) {
    control->setEnabled(shown);
    control->setVisible(shown);
}

}  // namespace

// The entry's position equals the day number, with 0 for the last day; callers store the position
// directly.
void FillDayList(QComboBox* list) {
    list->addItem(QStringLiteral("Último día"));
    for (int day = 1; day <= 31; ++day)
        list->addItem(QString::number(day));
}

// The numbers are those of CScheduleEditDialog::Kind and must change together with them.
void ShowScheduleKindControls(int kind, QWidget* day, QWidget* monthLabel, QWidget* month, QWidget* date,
                              QCheckBox* const (&weekdays)[7]) {
    ShowControl(day, kind == 1 || kind == 2);
    ShowControl(monthLabel, kind == 2);
    ShowControl(month, kind == 2);
    ShowControl(date, kind == 3);
    for (QCheckBox* check : weekdays)
        ShowControl(check, kind == 0);
}

}  // namespace editor
