#pragma once
// The one-line text of a schedule item that the project page's list shows, and the month names the
// schedule windows share.

#include <string>

class CBkScheduleItem;

namespace editor {

// "Enero" ... "Diciembre" for 1 ... 12; the empty text for any other number.
std::string MonthName(int month);

// "A  10:00, Cada semana enLun, Mié", "a  10:00, Cada mes en    15 día", "At 10:00, on 24/12/26" ...:
// the time of day in the user's short time format, then what the kind repeats on. A monthly or
// yearly item with a negative day reads "Bad month day"; a date that does not exist (a yearly
// month outside 1..12, 31 April) "Wrong date"; a kind the stored files do not have "Unknown".
std::string FormatScheduleText(const CBkScheduleItem& item);

}  // namespace editor
