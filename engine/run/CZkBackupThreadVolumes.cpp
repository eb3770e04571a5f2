#include "engine/run/CZkBackupThread.h"

#include <algorithm>

#include "common/SizeDateText.h"
#include "engine/run/VolumeSizing.h"
#include "projects/project/CBkProject.h"

void CZkBackupThread::SizeVolumes() {
    const bool medium = m_targetKind == engine::TargetKind::BurnedDisc || m_targetKind == engine::TargetKind::Drive;
    const auto driveType = m_request.project->Target.drive.DriveType;
    m_sizing = engine::WholeVolumeSizing();
    if (medium && driveType != platform::DriveType::Fixed && driveType != platform::DriveType::Remote) {
        m_sizing = engine::SizeForMedium(m_targetSize, m_targetFreeSpace);
        if (m_sizing.usableSize <= 0)
            Fail("Target disk [" + m_request.project->Target.drive.Drive + "] is too small or its size unknown - " +
                 common::FormatSize(static_cast<uint64_t>(std::max<int64_t>(m_targetSize, 0)), "%M (%B %b)"));
        m_targetFreeSpace = m_sizing.freeSpace;
    }
    for (const engine::SizingLogLine& line : engine::VolumeSizingLog(m_targetSize, m_targetFreeSpace, m_sizing))
        Log(line.level, line.text);
    FlushLog();
}
