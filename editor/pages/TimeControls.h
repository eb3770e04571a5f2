#pragma once
// Between the program's times and the time and date pickers of the schedule windows: a picker
// shows only its part (hours and minutes, or the day), and what it gives back keeps the rest of
// the time it was given.

#include <QDate>
#include <QTime>

class QCheckBox;
class QComboBox;
class QWidget;

#include "platform/core/Time.h"

namespace editor {

QTime ToQTime(platform::Time time);
QDate ToQDate(platform::Time time);
// The time of day `time` on the day of `day`, with no seconds, as a schedule item keeps it.
platform::Time FromQTime(QTime time, platform::Time day);
// The day `date` at the time of day of `time`.
platform::Time FromQDate(QDate date, platform::Time time);

// The day list of a monthly or yearly item: "Último día" (entry 0), then "1" ... "31".
void FillDayList(QComboBox* list);

// Shows (and enables) the controls of a schedule item's kind and hides (and disables) the others:
// weekly (0) the weekdays, monthly (1) the day, yearly (2) the day and the month with its label,
// on a chosen day (3) the date; any other kind shows none.
void ShowScheduleKindControls(int kind, QWidget* day, QWidget* monthLabel, QWidget* month, QWidget* date,
                              QCheckBox* const (&weekdays)[7]);

}  // namespace editor
