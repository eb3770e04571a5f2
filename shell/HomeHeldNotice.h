#pragma once
// A start refused because another program holds the program home says why on standard error
// (engine::ProgramHomeLock), as does one refused a home it must not use (a link or another user's
// folder at a private folder of the program). Started from the desktop's menu or its autostart, the
// program has no terminal there (its output goes nowhere): it then shows the same text in a box, and
// ends once the person has read it, so that a start that opens nothing is never left unexplained.
// Window thread only.

#include <string>

class QMessageBox;
class QWidget;

namespace shell {

// The box that tells the person, with `text` (engine::HomeHeldText, or another refusal's) as a
// sentence of its own: without the program's name before it, which its title gives. The caller owns it.
QMessageBox* MakeHomeHeldBox(const std::string& text, QWidget* parent = nullptr);

// Shows the box and waits for the person when standard error is no terminal; nothing otherwise.
// Where no application is made yet, the box is shown by a child process with an application of its
// own (of `argc`/`argv`), waited for: Qt ends a process whose display cannot be opened, and the
// start's status stays its own. With no display named, the line on standard error is all there is.
void TellHomeHeld(const std::string& text, int argc = 0, char** argv = nullptr);

}  // namespace shell
