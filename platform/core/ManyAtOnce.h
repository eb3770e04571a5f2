#pragma once
// Calls that mostly wait run side by side: flushes of many files at once, which a FUSE server
// serving several requests at a time and the disk below it take together (one journal commit for
// many files), where one after another each waits for a commit of its own.

#include <cstddef>
#include <functional>

namespace platform {

// Calls each(i) once for every i below `count`, on up to `threads` threads at once, the calling
// thread one of them; returns once every call has returned. Where no more threads can start (the
// process's limit reached), the calls go to those that run, the calling thread at least.
void RunManyAtOnce(size_t count, size_t threads, const std::function<void(size_t)>& each);

}  // namespace platform
