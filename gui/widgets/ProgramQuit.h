#pragma once
// The program's quit, one way for every route to it (the launcher's "/Quit", the tray's "Salir",
// the hidden main window's close). Every window a person has open is closed, the innermost first (a
// question before the window it asks for, a job's progress window before its viewer). Qt's own quit
// gives up at the first window that refuses its close: a window that holds work (a restore window
// while its run stops, a disc's erase that cannot be interrupted) refuses until that work has
// stopped, and the program ran on. Here a refusal is waited for instead: the windows around the one
// that refused stay until it has gone (it may live on their call stack), and then the quit closes
// whatever is still open and ends the program's event loops. A window whose work stops within its
// own bound (the restore window's 10 s, an archive window's job, which lets its window go at once)
// so ends the program within that bound. Window thread only.

class QWidget;

namespace gui {

// Closes every window a person has open but `keep` (the program's hidden main window), then, once
// none is left, ends the program's event loops (QCoreApplication::exit(0)): every exec() returns,
// the main one last. Between a close and that end no event is handled, so that nothing a closed
// window let go of is deleted under a caller still inside one of those loops; while a window that
// refused is waited for, the windows around it are left open. Calling it again while it waits
// starts the same quit over.
void QuitProgram(const QWidget* keep);

}  // namespace gui
