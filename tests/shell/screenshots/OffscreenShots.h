#pragma once
// Offscreen pictures of single windows (see RenderWindows.cpp).

#include <QString>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace screenshots {

// Shows the window, lets it lay itself out and saves its picture as <folder>/<name>.png; false,
// saying so, when it could not be saved. With CheckClippedTexts on, also false (naming each) when
// the window cuts a text of its own (ClippedTexts.h).
bool RenderWindow(QWidget* window, const QString& folder, const char* name);
void CheckClippedTexts(bool check);

// The tool tip shown now, if any.
QWidget* ShownTip();
// Shows the tool tip of a cell of a shown list, as a pointer resting on the cell does; the tip, or
// null when the cell shows none.
QWidget* ShowCellTip(QAbstractItemView* view, const QModelIndex& index);
// As RenderWindow, with the tool tip shown now drawn over the window where it stands (the picture
// takes in the whole tip); false, saying so, when no tip is shown.
bool RenderWindowWithTip(QWidget* window, const QString& folder, const char* name);

// The file-type windows and the configuration sheet with each of its pages and dialogs, on a
// program home of their own. 0 when every picture was written.
int RenderSettingsWindows(const QString& folder);

}  // namespace screenshots
