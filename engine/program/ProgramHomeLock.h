#pragma once
// One program per program home. Two programs on one home (a second computer that shares it, or
// another log-in, each with a runtime folder of its own and so an instance lock of its own) would
// run the same schedules and store over each other's edits. So the running program (and any driver
// of its runs, the backup bench's too) also holds a lock in the home itself, taken before anything
// there is read, for its whole run; a start that finds it held says which program holds it (host
// name and process number) and ends.
//
// The home is a private folder of the program: it is opened without following a link and must be
// its user's own before the lock is made in it, through the folder's descriptor. A home that is
// not, or a lock that cannot be held (a folder or a link at the lock file's name), ends the start as
// a held home does: a start that went on could share the home with another program, or write
// where someone else chose.

#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/HolderLock.h"

namespace engine {

// The exit status of a start that cannot have the program home to itself.
inline constexpr int kExitHomeRefused = 5;

// The lock file in the program home `home`.
std::string HomeLockPath(const std::string& home);

// What a start tells when another program holds the home.
std::string HomeHeldText(const std::string& home, const platform::LockHolder& holder);

// What a start tells when a private folder of the program (the home, its work folders) is unsafe
// or cannot be opened; `error` as OpenPrivateFolder gave it.
std::string PrivateFolderRefusedText(const platform::Error& error);

// The lock of the program home, held from Take() to Release() or the object's end.
class ProgramHomeLock {
public:
    explicit ProgramHomeLock(std::string home);
    ProgramHomeLock(const ProgramHomeLock&) = delete;
    ProgramHomeLock& operator=(const ProgramHomeLock&) = delete;

    // The home made or opened as a private folder, then its lock taken. False, with the reason
    // in Spanish on standard error (HomeHeldText when another program holds it), when the start
    // must end (kExitHomeRefused).
    bool Take();
    void Release();
    // What the last Take() that failed wrote on standard error.
    const std::string& RefusalText() const { return m_refusal; }

private:
    // The text that refuses the start; empty when the lock is taken.
    std::string Refusal();

    std::string m_home;
    std::optional<platform::HolderLock> m_lock;
    std::string m_refusal;
};

class ProgramCore;

// A start without windows (the backup bench): the home's lock taken, then the core's home opened
// (ProgramCore::OpenHome). False, with the reason on standard error, when the start must end
// with kExitHomeRefused.
bool TakeAndOpenHome(ProgramHomeLock& lock, ProgramCore& core, const std::string& home);

// The text for a launcher to tell when another program holds the home (a word cannot reach it
// through this user's runtime folder), or when the home's lock file cannot be looked at (a folder or
// a pipe at its name: the start would refuse the home the same way); empty when neither.
std::string ProgramHomeHeldByOther(const std::string& home);

}  // namespace engine
