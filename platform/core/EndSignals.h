#pragma once
// SIGTERM, SIGHUP and SIGINT turned into bytes on a pipe that the window thread's event loop watches:
// the handler only writes to the pipe, which keeps them until they are read (a signal that comes
// before anything watches the pipe is not lost). A signal that was ignored when the program started
// (nohup, a background job) stays ignored. One catcher at a time in a process.

namespace platform {

// Catches the signals; the pipe's reading end (non-blocking), or -1 when no pipe could be made (then
// nothing is caught). While they are caught already, the same pipe with what it holds.
int CatchEndSignals();
// Empties the pipe once its reading end is readable.
void DrainEndSignals();
// The signals go back to what they did before, and the pipe is closed. True when a signal had come
// and was not drained.
bool ReleaseEndSignals();

}  // namespace platform
