#pragma once
// The running processes, from /proc.

#include "platform/core/SystemTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Receives a process id and the full path of its executable (empty when it cannot be read: a
// kernel thread, or another user's process when we are not root); returns false to stop.
using ProcessVisitor = std::function<bool(uint32_t pid, const std::string& exePath)>;

// Visits every process of the tree in ascending id order. False when /proc cannot be listed;
// true otherwise, also when the visitor stopped early.
bool EnumProcesses(const ProcessVisitor& visit, const SystemTree& tree = SystemTree::Current());

// The id of this process.
uint32_t CurrentProcessId();

// Whether this process's error output goes to a terminal (a start from a shell, not from a desktop
// launcher, whose output goes nowhere a person sees).
bool ErrorOutputIsTerminal();

// Runs `work` in a child process and waits for that process to end, however it ends (an abort in
// `work` ends the child only); false when no child could be made.
bool RunInChildProcess(const std::function<void()>& work);

// A field of this process's /proc/self/status ("Umask", "CapEff") as the kernel writes it, without
// the blanks around it; empty when it cannot be read.
std::string OwnStatusField(const std::string& name);

// Ends this process at once with the exit code: no destructor, no exit handler runs (threads that
// still use the program's objects cannot meet them destroyed).
[[noreturn]] void EndProcessNow(int exitCode);

// Asks a process to end as the end of a session does (SIGTERM); false when it cannot be asked (it has
// ended, or it is not ours).
bool AskProcessToEnd(uint32_t pid);

// The executable of one process; empty when it cannot be read.
std::string ProcessExePath(uint32_t pid, const SystemTree& tree = SystemTree::Current());

// The arguments a process was started with, its program's name first; empty when they cannot be
// read (a kernel thread, a process that has ended).
std::vector<std::string> ProcessArguments(uint32_t pid, const SystemTree& tree = SystemTree::Current());

// The environment a process was started with, as "NAME=value" entries; empty when it cannot be read
// (another user's process, one that has ended).
std::vector<std::string> ProcessEnvironment(uint32_t pid, const SystemTree& tree = SystemTree::Current());

// True when the process runs as this process's user (its effective user); false when it cannot be
// told.
bool ProcessOfThisUser(uint32_t pid, const SystemTree& tree = SystemTree::Current());

}  // namespace platform
