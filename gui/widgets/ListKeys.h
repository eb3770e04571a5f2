#pragma once
// The Insert and Delete keys of a list whose rows the window adds and removes with buttons: the
// keys do what the buttons do. Window thread only.

#include <functional>

class QAbstractItemView;

namespace gui {

// From now on Insert on `list` calls `onInsert` and Delete calls `onDelete`; the list itself no
// longer sees those two keys. The handler goes with the list.
void HandleInsertDeleteKeys(QAbstractItemView* list, std::function<void()> onInsert, std::function<void()> onDelete);

}  // namespace gui
