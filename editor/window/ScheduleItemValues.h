#pragma once
// Between a project's schedule item and the values the schedule dialog shows: the values for a new
// item, those of an item to edit, and the item made from what the dialog gave back.

#include "editor/pages/CScheduleEditDialog.h"

class CBkScheduleItem;

namespace editor {

// A new item: weekly, Monday to Friday, at `now`, of the project's type, enabled.
CScheduleEditDialog::Values NewScheduleValues(int projectBackupType, platform::Time now);
// The item's values; the fields its kind does not use show the defaults of a new item (the month of
// `now` for the month list, `now` for the date).
CScheduleEditDialog::Values ScheduleValuesOf(const CBkScheduleItem& item, int projectBackupType, platform::Time now);
// The dialog's values into the item (its id stays); month and year that the kind does not set come
// from `now`. False, with the item unchanged, when the wait project or the command cannot be stored.
bool TakeScheduleValues(const CScheduleEditDialog::Values& values, platform::Time now, CBkScheduleItem& item);

}  // namespace editor
