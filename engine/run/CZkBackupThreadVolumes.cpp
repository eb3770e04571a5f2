#include "engine/run/CZkBackupThread.h"

#include <algorithm>

#include "common/SizeDateText.h"
#include "engine/run/VolumeSizing.h"
#include "projects/project/CBkProject.h"

void CZkBackupThread::SizeVolumes() {
    const bool medium = m_targetKind == engine::TargetKind::BurnedDisc || m_targetKind == engine::TargetKind::Drive;
    const auto driveType = m_project->Target.drive.DriveType;
    if (medium) {
        engine::VolumeSizing sizing = engine::WholeVolumeSizing();
        if (driveType != platform::DriveType::Fixed && driveType != platform::DriveType::Remote) {
            sizing = engine::SizeForMedium(m_targetSize, m_targetFreeSpace);
            if (sizing.usableSize <= 0)
                Fail("Target disk [" + m_project->Target.drive.Drive + "] is too small or its size unknown - " +
                     common::FormatSize(static_cast<uint64_t>(std::max<int64_t>(m_targetSize, 0)), "%M (%B %b)"));
            m_targetFreeSpace = sizing.freeSpace;
        }
        m_usableSize = sizing.usableSize;
        ApplySizing(sizing);
    }
    engine::VolumeSizing sizing;
    sizing.volumesPerDisk = m_volumesPerDisk;
    sizing.firstDiskVolumes = m_firstDiskVolumes;
    sizing.volumeSize = m_volumeSize;
    sizing.firstVolumeShortfall = m_firstVolumeShortfall;
    for (const engine::SizingLogLine& line : engine::VolumeSizingLog(m_targetSize, m_targetFreeSpace, sizing))
        Log(line.level, line.text);
    FlushLog();
}

void CZkBackupThread::ApplySizing(const engine::VolumeSizing& sizing) {
    m_volumesPerDisk = sizing.volumesPerDisk;
    m_firstDiskVolumes = sizing.firstDiskVolumes;
    m_volumeSize = sizing.volumeSize;
    m_firstVolumeShortfall = sizing.firstVolumeShortfall;
}
