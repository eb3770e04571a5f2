#include "engine/archives/ZipJobCallbacks.h"

#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "engine/archives/ZipWindowSinks.h"
#include "engine/archives/ZipWorkerRecord.h"

namespace engine {

ZipCallbacksInstalled::ZipCallbacksInstalled(ZipWorkerRecord& record, ZipWindowSink* progress,
                                             ZipJobVolumeCallback* volumes)
    : m_record(record) {
    m_record.archive.ArchiveSetProgressCallback(progress, platform::cbAll);
    m_record.archive.ArchiveSetVolumeCallback(volumes, 3);
}

ZipCallbacksInstalled::~ZipCallbacksInstalled() {
    m_record.archive.ArchiveSetProgressCallback(nullptr);
    m_record.archive.ArchiveSetVolumeCallback(nullptr);
}

bool ZipJobVolumeCallback::OnVolume(uint64_t) {
    const std::string path = m_record.archive.ArchiveGetPath();
    const std::pair<std::string, uint32_t> volume{path, m_uVolumeNeeded};
    if (m_refused.contains(volume)) return false;
    if (AskVolume(m_prompts, m_uVolumeNeeded, SplitVolumeFile(path, m_uVolumeNeeded))) return true;
    m_refused.insert(volume);
    return false;
}

void ZipJobVolumeCallback::LastAskedNotGiven() {
    if (m_uVolumeNeeded != 0) m_refused.insert({m_record.archive.ArchiveGetPath(), m_uVolumeNeeded});
}

std::string SplitVolumeFile(const std::string& archivePath, uint32_t volume) {
    if (archivePath.empty()) return {};
    // The volumes of a split archive lie beside each other as ".z01", ".z02" ...; a spanned one
    // has one file per removable disk, each under the archive's own name.
    bool split = false;
    for (uint32_t other = 1; other <= volume + 1 && !split; ++other)
        split = other != volume && platform::PathExists(platform::ArchiveSplitVolumePath(archivePath, other));
    if (!split) {
        const platform::DriveType drive = platform::GetDriveType(archivePath);
        split = drive != platform::DriveType::Removable && drive != platform::DriveType::CdRom;
    }
    if (!split) return {};
    // The layer looks for ".zNN" unless the last volume is wanted, which has the archive's name.
    const std::string wanted = platform::ArchiveSplitVolumePath(archivePath, volume);
    return platform::PathExists(wanted) ? archivePath : wanted;
}

}  // namespace engine
