#pragma once
// The one lock of an archive index, shared by every record the index ever held. A record keeps
// its reference after a scan or a caller has taken it off the index, so a window that still shows
// it reads it under the same lock as the threads that change it.

#include <memory>
#include <mutex>

namespace projects {

using ArchiveIndexLock = std::shared_ptr<std::recursive_mutex>;

// Holds the lock when there is one (a record that never belonged to an index has none).
inline std::unique_lock<std::recursive_mutex> HoldIndexLock(const ArchiveIndexLock& lock) {
    return lock ? std::unique_lock<std::recursive_mutex>(*lock) : std::unique_lock<std::recursive_mutex>();
}

}  // namespace projects
