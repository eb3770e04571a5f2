#pragma once
// A lock on a file that tells who holds it: the holder writes its host name and process number
// into the file, so that a process refused the lock can name the one that has it. The lock is the
// kernel's (an open file description lock, fcntl F_OFD_SETLK), so it goes with the process that
// holds it, whatever way that process ends: a killed holder never blocks the next taker. The lock
// file stays; only the lock on it counts.
//
// On NFS the lock is the server's, shared by every client computer; a client that crashes with the
// lock held keeps it until the server lets its lease lapse (about a minute and a half for NFSv4).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/UniqueFd.h"

namespace platform {

// Who holds a lock, as the holder wrote it; empty and 0 when it had not written yet.
struct LockHolder {
    std::string host;
    uint32_t pid = 0;
};

class HolderLock {
public:
    explicit HolderLock(std::string path);
    // The lock file `name` in the folder open on `folder` (kept open by a copy of the descriptor),
    // reached through it and never through the folder's name again; `path` names it in texts.
    HolderLock(const UniqueFd& folder, std::string name, std::string path);
    ~HolderLock();
    HolderLock(const HolderLock&) = delete;
    HolderLock& operator=(const HolderLock&) = delete;

    enum class Outcome {
        Taken,   // this object holds it now (or held it already)
        Held,    // another holds it: Holder() tells who
        Failed,  // the lock file cannot be made or locked: GetError() tells why
    };
    // Takes the lock without waiting (the file is made 0600 when missing, never through a link)
    // and writes this process's host name and number into it. Anything else at the name (a link,
    // a folder, a pipe) fails: no lock can be held there, so none is.
    Outcome Take();
    void Release();
    bool IsTaken() const { return m_taken; }

    const std::string& Path() const { return m_path; }
    // After Take() said Held.
    const LockHolder& Holder() const { return m_holder; }
    const Error& GetError() const { return m_error; }

    // Who holds the lock of that file now, without taking it; none when nobody does or there is no
    // such file. A failure when the file cannot be opened or tested.
    static Result<std::optional<LockHolder>> HolderOf(const std::string& path);

private:
    std::string m_path;
    UniqueFd m_folder;   // when the file is reached through its folder's descriptor
    std::string m_name;  // its name there
    UniqueFd m_fd;
    bool m_taken = false;
    LockHolder m_holder;
    Error m_error;
};

}  // namespace platform
