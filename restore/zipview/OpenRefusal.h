#pragma once
// Whether a file taken from an archive may be handed to the desktop to open. An archive may come
// from anyone: a program, a script or a desktop entry would run rather than be shown, so these are
// not opened (the person may extract them instead and decide).

#include <string>

namespace restore {

// True when the file would run something: a "#!", ELF or MZ start, or a type (by its name or by
// its content) the desktop treats as a program, a script, a library or a launcher. An execute bit
// alone does not make a document a program.
bool WouldRunWhenOpened(const std::string& path);

// A file that passed WouldRunWhenOpened, made readable by its owner only and never executable,
// so that the desktop opens it as the document it is; false when its mode cannot be set.
bool MakeOpenable(const std::string& path);

// For "Ver": a file the desktop would not open as text gets ".txt" added to its name, so that the
// desktop's text viewer shows it. Returns the path to open ("" when the rename failed).
std::string AsTextFile(const std::string& path);

}  // namespace restore
