#pragma once
// The display format of a date picker that puts day, month and year in the order the program's
// lists show dates (common::FormatDateLocale, the user's locale), so that one window never shows
// 12/14/26 beside 14/12/26.

#include <QString>

namespace gui {

QString LocaleDateEditFormat();

}  // namespace gui
