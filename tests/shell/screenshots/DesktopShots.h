#pragma once
// The screenshots of the running program on a desktop of its own (see RenderWindows.cpp).

#include <QString>

#include <string>

class QWidget;

namespace screenshots {

// A finished run's result text as the notices write it ("Label:<tab>value" lines).
std::string SampleResultText();
// A short backup log with every kind of line the viewer shows, stamped today.
std::string SampleLog();

// Waits until the window shows with its frame, then saves a picture of it with a little of the
// desktop around it as <folder>/desktop-<name>.png; false, saying so, when it could not.
bool ShootWindow(QWidget* window, const QString& folder, const char* name);
// The same for a window the caller made and has not shown yet: shows it first, as RenderWindow
// (OffscreenShots.h) does offscreen.
bool ShowAndShootWindow(QWidget* window, const QString& folder, const char* name);

// Starts the program in a new program home with two projects and two counted errors, opens its
// windows one by one as a user would, and saves a picture of each with its frame, and of the whole
// screen with the tray. 0 when every picture was written.
int ShootDesktop(const QString& folder);

}  // namespace screenshots
