#pragma once
// Offscreen pictures of single windows (see RenderWindows.cpp).

#include <QString>

class QWidget;

namespace screenshots {

// Shows the window, lets it lay itself out and saves its picture as <folder>/<name>.png; false,
// saying so, when it could not be saved. With CheckClippedTexts on, also false (naming each) when
// the window cuts a text of its own (ClippedTexts.h).
bool RenderWindow(QWidget* window, const QString& folder, const char* name);
void CheckClippedTexts(bool check);

// The file-type windows and the configuration sheet with each of its pages and dialogs, on a
// program home of their own. 0 when every picture was written.
int RenderSettingsWindows(const QString& folder);

}  // namespace screenshots
