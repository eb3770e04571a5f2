#pragma once
// SIGTERM, SIGHUP and SIGINT turned into bytes on a pipe that the window thread's event loop watches:
// the handler only writes to the pipe. A signal that was ignored when the program started (nohup, a
// background job) stays ignored. One catcher at a time in a process.

namespace platform {

// Catches the signals; the pipe's reading end (non-blocking), or -1 when no pipe could be made (then
// nothing is caught).
int CatchEndSignals();
// Empties the pipe once its reading end is readable.
void DrainEndSignals();
// The signals go back to what they did before, and the pipe is closed.
void ReleaseEndSignals();

}  // namespace platform
