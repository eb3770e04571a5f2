#pragma once
// One program per program home. Two programs on one home (a second computer that shares it, or
// another log-in, each with a runtime folder of its own and so an instance lock of its own) would
// run the same schedules and store over each other's edits. So the running program also holds a
// lock in the home itself, taken before anything there is read, for its whole run; a start that
// finds it held says which program holds it (host name and process number) and ends.

#include <string>

#include "platform/core/HolderLock.h"

namespace shell {

// The lock file in the program home `home`.
std::string HomeLockPath(const std::string& home);

// What a start tells when another program holds the home.
std::string HomeHeldText(const std::string& home, const platform::LockHolder& holder);

// Takes the lock of the program home for this run (made first when missing, as the start-up makes
// it). False, with HomeHeldText on standard error, when another program holds it. A lock that
// cannot be taken for another reason is told there too and the start goes on: the program ran on
// such a home before it had this lock.
bool TakeProgramHome(const std::string& home, platform::HolderLock& lock);

// The text for a launcher to tell when another program holds the home (a word cannot reach it
// through this user's runtime folder); empty when none does.
std::string ProgramHomeHeldByOther(const std::string& home);

}  // namespace shell
