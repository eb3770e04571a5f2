#pragma once
// Lists whose cells show whole: a cell whose text its column cuts shows the whole text as its tool
// tip (a cell with a tool tip of its own keeps that one), and a list can give the room its columns
// leave to one column. Window thread only.

class QAbstractItemView;
class QModelIndex;

namespace gui {

// Shows the whole text of a cut cell of `view` as the cell's tool tip.
void ShowCutCellsInToolTips(QAbstractItemView* view);
// True when `view` does (for checks of the windows).
bool ShowsCutCellsInToolTips(const QAbstractItemView* view);

// The room the columns of `view` leave at its right goes to `column`, which never becomes narrower
// than it was made; a person can still resize every column.
void GiveRoomToColumn(QAbstractItemView* view, int column);
// True when `view` fits a column to the room its columns leave: one given room, or its header's
// stretched last section (for checks of the windows).
bool FitsAColumnToItsRoom(const QAbstractItemView* view);

// True when the text of `index` is wider than the room its cell has.
bool IsCellCut(const QAbstractItemView* view, const QModelIndex& index);

}  // namespace gui
