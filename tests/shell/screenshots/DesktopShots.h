#pragma once
// The screenshots of the running program on a desktop of its own (see RenderWindows.cpp).

#include <QString>

#include <string>

class QWidget;

namespace screenshots {

// A finished run's result text as the notices write it ("Label:<tab>value" lines).
std::string SampleResultText();

// Waits until the window shows with its frame, then saves a picture of it with a little of the
// desktop around it as <folder>/desktop-<name>.png; false, saying so, when it could not.
bool ShootWindow(QWidget* window, const QString& folder, const char* name);
// The same for a window the caller made and has not shown yet: shows it first, as RenderWindow
// (OffscreenShots.h) does offscreen.
bool ShowAndShootWindow(QWidget* window, const QString& folder, const char* name);
// The same for a shown window with a tool tip shown over it (OffscreenShots.h): the picture takes
// in the window's frame and the whole tip.
bool ShootWindowWithTip(QWidget* window, const QString& folder, const char* name);

// Starts the program in a new program home with two projects and two counted errors, opens its
// windows one by one as a user would, and saves a picture of each with its frame, and of the whole
// screen with the tray. 0 when every picture was written.
int ShootDesktop(const QString& folder);

}  // namespace screenshots
