/*
 * Flushes file systems from a helper thread, round after round, while the thread that made the
 * object goes on writing. The constructor starts Work, which sleeps on m_wake between rounds; the
 * destructor sets m_stop under m_mutex, wakes the helper and joins it. Folders become descriptors
 * once, on the first round that can open them.
 */
#include "platform/core/WriteBackPacer.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/UniqueFd.h"

namespace platform {

WriteBackPacer::WriteBackPacer(std::vector<std::string> folders, std::chrono::milliseconds interval)
    : m_owner(Thread::CurrentHandle()),
      m_folders(std::move(folders)),
      m_interval(interval),
      m_helper([this] { Work(); }) {}

WriteBackPacer::~WriteBackPacer() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_helper.join();
}

void WriteBackPacer::Work() {
    // One descriptor per file system, opened as its first folder can be.
    std::vector<UniqueFd> systems;
    std::vector<dev_t> devices;
    std::vector<bool> found(m_folders.size(), false);
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_interval, [this] { return m_stop; })) {
        if (m_owner.IsSuspendedOrCancelled())
            continue;  // a paused writer writes nothing more to flush
        ++m_rounds;
        // Unlocked for the slow part, so the destructor can set m_stop meanwhile; the predicate
        // sees it at the next wait, even when the notify came during the round.
        lock.unlock();
        for (size_t i = 0; i < m_folders.size(); ++i) {
            if (found[i])
                continue;
            UniqueFd fd(open(m_folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st {};
            if (!fd || fstat(fd.Get(), &st) != 0)
                continue;
            found[i] = true;
            // A second folder on a known device counts as found too, but its descriptor closes
            // with fd.
            if (std::find(devices.begin(), devices.end(), st.st_dev) == devices.end()) {
                devices.push_back(st.st_dev);
                systems.push_back(std::move(fd));
            }
        }
        for (const UniqueFd& fd : systems)
            (void)syncfs(fd.Get());  // the last flush reports what fails
        m_flushed = systems.size();
        lock.lock();
    }
}

}  // namespace platform
