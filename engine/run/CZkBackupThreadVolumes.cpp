/*
 * Sizes the archive's volumes from the target's kind, drive type, size and free space, then hands
 * the size and the resulting free space to the target.
 */
#include "engine/run/CZkBackupThread.h"

#include <algorithm>

#include "common/SizeDateText.h"
#include "engine/run/VolumeSizing.h"
#include "projects/project/CBkProject.h"

engine::VolumeSizing CZkBackupThread::SizeVolumes(engine::TargetKind kind, CZkBkRunTarget& target) {
    const CDiskDrive& drive = m_request.project->Target.drive;
    const int64_t size = target.MediumSize();
    const engine::VolumeSizing sizing = engine::SizeForTarget(kind, drive.DriveType, size, target.MediumFreeSpace());
    // A volumeSize of 0 means no usable size was found and ends the run before SetSpace; a
    // negative medium size is shown as 0.
    if (sizing.volumeSize == 0)
        Fail("Target disk [" + drive.Drive + "] is too small or its size unknown - " +
             common::FormatSize(static_cast<uint64_t>(std::max<int64_t>(size, 0)), "%M (%B %b)"));
    target.SetSpace(size, sizing.freeSpace);
    for (const engine::SizingLogLine& line : engine::VolumeSizingLog(size, sizing.freeSpace, sizing))
        Log(line.level, line.text);
    FlushLog();
    return sizing;
}
