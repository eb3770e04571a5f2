/*
 * Ties an archive to the two callbacks that report its progress and its volumes, and closes it
 * when the value is destroyed.
 */
#include "engine/run/CZkBkOpenedArchive.h"

#include "platform/zip/ArchiveObject.h"

CZkBkOpenedArchive::CZkBkOpenedArchive(CZkBkByteProgressSink& sink, CZkBkTargetWriter& writer)
    : m_archive(std::make_unique<platform::ArchiveObject>()) {
    m_progress.SetSink(&sink);
    m_volume.SetWriter(&writer);
    m_archive->ArchiveSetProgressCallback(&m_progress, platform::cbAll);
    m_archive->ArchiveSetVolumeCallback(&m_volume,
                                        platform::ArchiveObject::volumeSpanned | platform::ArchiveObject::volumeSplit);
}

void CZkBkOpenedArchive::FollowProgress(bool follow) {
    // Null goes with an empty event mask; the volume callback stays registered either way, so new
    // volumes are still handled.
    m_archive->ArchiveSetProgressCallback(follow ? &m_progress : nullptr, follow ? static_cast<uint32_t>(platform::cbAll) : 0u);
}

CZkBkOpenedArchive::~CZkBkOpenedArchive() {
    // Closing an archive that is closed already does nothing.
    m_archive->ArchiveClose(platform::ArchiveCloseMode::afterException);
}
