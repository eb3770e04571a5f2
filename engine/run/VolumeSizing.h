#pragma once
// How a backup archive is cut into volumes so that it fits its target medium: the size of one
// volume, how many volumes one whole medium takes, how many go on the first (perhaps partly used)
// medium, and by how much the first volume is smaller so that it fills the first medium exactly.
// Pure arithmetic on the medium's size and free space.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/RunArchiveNames.h"
#include "platform/core/Drives.h"

namespace engine {

inline constexpr uint32_t kWholeVolumeSize = 0x80000000u;  // 2 GiB

struct VolumeSizing {
    int64_t usableSize = 0;       // bytes of one medium the archive may use; 0 for folders and fixed drives
    int64_t freeSpace = 0;        // the first medium's free space, capped to the usable size (SizeForTarget: of any target)
    int32_t volumesPerDisk = 1;
    // Volumes that go on the first medium. 0 when it has no room at all: the first volume then
    // goes on the next medium.
    int32_t firstDiskVolumes = 1;
    uint32_t volumeSize = kWholeVolumeSize;
    // The first volume holds volumeSize - firstVolumeShortfall bytes; never all of it, so no empty
    // volume is ever asked for.
    uint32_t firstVolumeShortfall = 0;
};

// One volume of 2 GiB per disk: folders, the backup folder, fixed and network drives.
VolumeSizing WholeVolumeSizing();

// The sizing for a removable medium or a disc of `totalSize` bytes with `freeSpace` bytes free.
// Only a medium of at least 4 MiB and 1 byte has a usable size; below that usableSize is 0 or
// less and the caller must not write.
VolumeSizing SizeForMedium(int64_t totalSize, int64_t freeSpace);

// The sizing for the target a run writes to: a removable medium or a disc (on a drive that is neither
// fixed nor remote) as SizeForMedium cuts it, with volumeSize 0 when it is too small to be used;
// every other target as WholeVolumeSizing, with `freeSpace` as it was measured.
VolumeSizing SizeForTarget(TargetKind kind, platform::DriveType driveType, int64_t totalSize, int64_t freeSpace);

struct SizingLogLine {
    int level = 0;
    std::string text;
};

// The five lines that describe a sizing in the run log, with the medium's size and free space as
// measured (the free space capped as the sizing capped it).
std::vector<SizingLogLine> VolumeSizingLog(int64_t totalSize, int64_t freeSpace, const VolumeSizing& sizing);

}  // namespace engine
