#pragma once
// The running processes, from /proc.

#include "platform/core/SystemTree.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Receives a process id and the full path of its executable (empty when it cannot be read: a
// kernel thread, or another user's process when we are not root); returns false to stop.
using ProcessVisitor = std::function<bool(uint32_t pid, const std::string& exePath)>;

// Visits every process of the tree in ascending id order. False when /proc cannot be listed;
// true otherwise, also when the visitor stopped early.
bool EnumProcesses(const ProcessVisitor& visit, const SystemTree& tree = SystemTree::Current());

// The id of this process.
uint32_t CurrentProcessId();

// A field of this process's /proc/self/status ("Umask", "CapEff") as the kernel writes it, without
// the blanks around it; empty when it cannot be read.
std::string OwnStatusField(const std::string& name);

// Ends this process at once with the exit code: no destructor, no exit handler runs (threads that
// still use the program's objects cannot meet them destroyed).
[[noreturn]] void EndProcessNow(int exitCode);

// The executable of one process; empty when it cannot be read.
std::string ProcessExePath(uint32_t pid, const SystemTree& tree = SystemTree::Current());

}  // namespace platform
