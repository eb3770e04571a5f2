#pragma once
// The texts a window's layout cuts: a label, a button, a check box or radio button, or a column
// header whose text is wider than the room the widget gives it (a column pushed out of the list's
// view counts as cut too); and a list's cell that its column cuts while the list leaves room at its
// right, or in a list that does not show a cut cell's whole text as its tool tip, or that the right
// edge of a list fitting a column to its room cuts (a column pushed behind the scroll bar). Each is
// told as "<class> '<text>': needs N px, has M px".

#include <string>
#include <vector>

class QWidget;

namespace screenshots {

std::vector<std::string> ClippedTexts(const QWidget* window);

}  // namespace screenshots
