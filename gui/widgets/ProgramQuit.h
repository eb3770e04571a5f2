#pragma once
// The program's quit, one way for every route to it (the launcher's "/Quit", the tray's "Salir",
// the hidden main window's close). Every window a person has open is closed, the innermost first
// (a question before the window it asks for, a job's progress window before its viewer), and the
// program's event loops end whether each window went or not: Qt's own quit gives up at the first
// window that refuses its close, and a window that holds work (a restore, an archive window's job)
// refuses while that work stops. Closed, such a window has asked its work to stop; the program's
// end then waits for the runs and restores within its own bound (ProgramCore::StopRuns), and for an
// archive window's job within that window's. Window thread only.

class QWidget;

namespace gui {

// Closes every window a person has open but `keep` (the program's hidden main window), then ends
// the program's event loops (QCoreApplication::exit(0)): every exec() returns, the main one last.
// No event is handled in between, so that nothing a closed window let go of is deleted under a
// caller still inside one of those loops.
void QuitProgram(const QWidget* keep);

}  // namespace gui
