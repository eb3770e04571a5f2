#pragma once
// Whether a file taken from an archive may be handed to the desktop to open. An archive may come
// from anyone: a program, a script or a desktop entry would run rather than be shown, so these are
// not opened (the person may extract them instead and decide).

#include <string>

namespace restore {

// True when the file would run something: execute permission, a "#!" or ELF start, or a type
// the desktop treats as a program, a script, a library or a launcher.
bool WouldRunWhenOpened(const std::string& path);

// For "Ver": a file the desktop would not open as text gets ".txt" added to its name, so that the
// desktop's text viewer shows it. Returns the path to open ("" when the rename failed).
std::string AsTextFile(const std::string& path);

}  // namespace restore
