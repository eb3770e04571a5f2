#pragma once
// How many descriptors this process may hold open: the soft RLIMIT_NOFILE. A desktop session
// starts programs with a soft limit of 1024 and lets each raise it up to the hard limit (most
// systems give 524288), which a program that waits on descriptors with poll, never select, can do
// without harm; this one raises it only as far as a caller asks.

#include <cstddef>

namespace platform {

// The soft limit, first raised to `wanted` where it is lower (to the hard limit where that is
// lower still). Safe to call from several threads: a limit raised is never lowered.
size_t OpenFileLimit(size_t wanted);

// How many more descriptors this process may open now, as the soft limit stands (not raised): the
// limit less those open (counted in /proc/self/fd). SIZE_MAX when there is no limit or it cannot be
// told (no /proc): a caller then keeps to its own bounds.
size_t FreeDescriptors();

// Whether the system code `code` (an errno value) tells a want of descriptors: this process's
// limit reached (EMFILE) or the system's (ENFILE). Such a failure says nothing of the file it
// named, and passes once a descriptor is free again.
bool IsWantOfDescriptors(int code);

}  // namespace platform
