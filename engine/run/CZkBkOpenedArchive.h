#pragma once
// The archive a backup run opened for its writing stage: open for writing under the temporary name,
// in volumes, reporting each operation's progress to the run's byte sink and each new volume to the
// run's target writer; and what every archive carries after the selected files. An archive still
// open when the value goes was abandoned: it is closed without its directory.

#include <memory>
#include <string>
#include <vector>

#include "engine/run/CZkBkExtraEntry.h"
#include "engine/run/CZkBkZipProgressCallback.h"
#include "engine/run/CZkBkZipVolumeCallback.h"

class CZkBkByteProgressSink;
class CZkBkTargetWriter;
namespace platform {
class ArchiveObject;
}

class CZkBkOpenedArchive {
public:
    // The archive, not yet open, with its callbacks registered.
    CZkBkOpenedArchive(CZkBkByteProgressSink& sink, CZkBkTargetWriter& writer);
    ~CZkBkOpenedArchive();
    CZkBkOpenedArchive(const CZkBkOpenedArchive&) = delete;
    CZkBkOpenedArchive& operator=(const CZkBkOpenedArchive&) = delete;

    platform::ArchiveObject& Archive() { return *m_archive; }
    // Whether the archive's adds are told to the run's progress (on from the start).
    void FollowProgress(bool follow);

    // project.cfg, then the catalogue (newCatalogueFile: an empty file the writing stage fills with
    // the new catalogue before it adds it).
    std::vector<CZkBkExtraEntry> extraEntries;
    std::string newCatalogueFile;
    // -1 the layer's default, 0 store only, 1 fastest, 9 best (the project's flags word).
    int compressionLevel = -1;

private:
    CZkBkZipProgressCallback m_progress;
    CZkBkZipVolumeCallback m_volume;
    std::unique_ptr<platform::ArchiveObject> m_archive;
};
