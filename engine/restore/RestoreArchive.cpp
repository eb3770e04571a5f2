/*
 * Binds an archive object to its progress and volume callbacks and owns all three together.
 * Construction sets the callbacks, opens the archive, then gives the volume callback the real last
 * volume; destruction closes it.
 */
#include "engine/restore/RestoreArchive.h"

#include <cstdint>

#include "platform/zip/ArchiveObject.h"

namespace engine {

RestoreArchive::RestoreArchive(const std::string& path, CZkBkDiskReadTotalSink& sink, CZkBkDiskReadThread& owner)
    : m_path(path),
      m_progress(std::make_unique<CZkBkDiskReadCallback>(sink)),
      m_volume(std::make_unique<CZkBkDiskReadSpanCallback>(owner)),
      m_archive(std::make_unique<platform::ArchiveObject>()) {
    // until its directory tells the last volume, every volume is looked for as a split volume
    m_volume->SetArchive(path, UINT32_MAX);
    // Both callbacks are set before the open, so they are already in place while it runs.
    FollowProgress();
    m_archive->ArchiveSetVolumeCallback(m_volume.get(), platform::ArchiveObject::volumeSpanned |
                                                            platform::ArchiveObject::volumeSplit);
    m_archive->ArchiveOpen(path, platform::ArchiveOpenMode::readOnly, 0, 0);
    platform::ArchiveDirectoryInfo info;
    if (m_archive->ArchiveGetDirectoryInfo(info))
        m_volume->SetArchive(path, info.lastVolume);
}

// A moved-from value holds no archive, hence the null test.
RestoreArchive::~RestoreArchive() {
    // Closing an archive that is closed already does nothing.
    if (m_archive)
        m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
}

// The callbacks live on the heap, so the raw pointers given to the archive stay valid after a
// move.
RestoreArchive::RestoreArchive(RestoreArchive&&) noexcept = default;

void RestoreArchive::IgnoreProgress() { m_archive->ArchiveSetProgressCallback(nullptr); }

void RestoreArchive::FollowProgress() { m_archive->ArchiveSetProgressCallback(m_progress.get(), platform::cbAll); }

void RestoreArchive::Close() { m_archive->ArchiveClose(); }

}  // namespace engine
