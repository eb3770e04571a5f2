#pragma once
// One archive a restore reads, open from the step that opens it to the step that has read it,
// handed between them as a value: its progress goes to the restore's byte bar and a volume not
// at hand is asked for on the disk it lies on. An archive still open when the value goes (a
// failure, a stop) is closed as after an exception.

#include <memory>
#include <string>

#include "engine/restore/CZkBkDiskReadCallbacks.h"

class CZkBkDiskReadThread;
class CZkBkDiskReadTotalSink;
namespace platform {
class ArchiveObject;
}

namespace engine {

class RestoreArchive {
public:
    // Opens the archive at `path` for reading; the archive layer's exception when it cannot.
    RestoreArchive(const std::string& path, CZkBkDiskReadTotalSink& sink, CZkBkDiskReadThread& owner);
    ~RestoreArchive();
    RestoreArchive(RestoreArchive&&) noexcept;
    RestoreArchive& operator=(RestoreArchive&&) = delete;

    platform::ArchiveObject& Object() { return *m_archive; }
    const std::string& Path() const { return m_path; }

    // Progress off for an action the bars should not follow, and on again.
    void IgnoreProgress();
    void FollowProgress();
    // Closed after its last read.
    void Close();

private:
    std::string m_path;
    std::unique_ptr<CZkBkDiskReadCallback> m_progress;
    std::unique_ptr<CZkBkDiskReadSpanCallback> m_volume;
    std::unique_ptr<platform::ArchiveObject> m_archive;
};

}  // namespace engine
