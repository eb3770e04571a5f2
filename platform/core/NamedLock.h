#pragma once
// A lock shared by every process of the user that names it the same way: an flock() on a lock
// file whose name is built from the given string, in $XDG_RUNTIME_DIR, else in a folder of the
// user's own in the temporary folder (never a folder other users can write), else in the program
// home: the one held since the program's start when it holds one (HoldFallbackIn).
// Each NamedLock object opens its own descriptor, so two objects of one process exclude each
// other as well.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/HeldFolder.h"
#include "platform/core/Sync.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock, waiting at most timeoutMs. TimedOut also when the lock file cannot be used.
    WaitResult Lock(uint32_t timeoutMs = kInfinite);
    void Unlock();
    bool IsLocked() const { return m_locked; }

    const std::string& Name() const { return m_name; }
    const std::string& LockFilePath() const { return m_path; }

    // The lock file for a name: printable ASCII other than '/' and '%' is kept, every other byte
    // is written %XX; very long names are shortened and made unique with a hash.
    static std::string LockFilePathFor(const std::string& name);

    // True while some process holds the lock of that name (this one too, through another object),
    // and when the lock file cannot be used: a holder cannot be ruled out then. The test takes the
    // lock for a moment when it is free, and makes no lock file when there is none.
    static bool IsHeld(const std::string& name);

    // The folder the locks go to when neither the runtime folder nor a folder of the user's own in
    // the shared temporary folder can be used, fixed once from the program home held since the
    // program's start: a private folder made in it (else the home itself), reached through what was
    // opened now, never looked up by its path again. None (the default, and after the program's
    // end): the program home found by its path.
    static void HoldFallbackIn(const HeldFolder& home);
    static void LetGoOfFallback();

private:
    bool Open();

    std::string m_name;
    std::string m_path;
    std::shared_ptr<const UniqueFd> m_folder;  // where the lock file is opened by its name, else none
    std::string m_fileName;
    UniqueFd m_fd;
    bool m_locked = false;
};

}  // namespace platform
