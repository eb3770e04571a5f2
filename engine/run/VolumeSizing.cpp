#include "engine/run/VolumeSizing.h"

#include <algorithm>

#include "common/FormatText.h"
#include "common/SizeDateText.h"

namespace engine {

namespace {

constexpr int64_t kOneGiB = 0x40000000;
constexpr int64_t kSmallMediumReserve = 0x400000;          // 4 MiB
constexpr int64_t kDvdUsableSize = 4691611392;             // a single-layer DVD less its reserve
constexpr int64_t kLargeMediumFrom = 5773741824;
constexpr int64_t kReserveUnit = 734003200;                // 700 MiB: 2 bytes reserved for each
constexpr int64_t kWhole = kWholeVolumeSize;

std::string SizeText(int64_t bytes) {
    return common::FormatSize(static_cast<uint64_t>(std::max<int64_t>(bytes, 0)), "%M (%B %b)");
}

}  // namespace

VolumeSizing WholeVolumeSizing() { return VolumeSizing{}; }

VolumeSizing SizeForMedium(int64_t totalSize, int64_t freeSpace) {
    VolumeSizing sizing;
    if (totalSize < kOneGiB)
        sizing.usableSize = totalSize - kSmallMediumReserve;
    else if (totalSize < kLargeMediumFrom)
        // A DVD's usable size, but never more than a smaller medium (a USB stick) holds.
        sizing.usableSize = std::min(kDvdUsableSize, totalSize - kSmallMediumReserve);
    else
        sizing.usableSize = totalSize - 2 * (totalSize / kReserveUnit);
    const int64_t usable = sizing.usableSize;
    // A free space the drive could not tell reads as none.
    sizing.freeSpace = std::clamp<int64_t>(freeSpace, 0, std::max<int64_t>(usable, 0));
    if (usable <= 0) {
        sizing.volumeSize = 0;
        sizing.firstDiskVolumes = 0;
        return sizing;
    }
    const int64_t free = sizing.freeSpace;

    if (usable < kWhole) {
        sizing.volumesPerDisk = 1;
        sizing.volumeSize = static_cast<uint32_t>(usable);
        // A full first disk takes no volume; one with room takes a first volume of exactly its free space.
        sizing.firstDiskVolumes = free > 0 ? 1 : 0;
        sizing.firstVolumeShortfall = free > 0 ? static_cast<uint32_t>(usable - free) : 0;
        return sizing;
    }
    const int64_t perDisk = usable / kWhole + (usable % kWhole != 0 ? 1 : 0);
    const int64_t volume = usable / perDisk;
    sizing.volumesPerDisk = static_cast<int32_t>(perDisk);
    sizing.volumeSize = static_cast<uint32_t>(volume);
    int64_t firstDisk = free / volume;
    // Whole volumes only when the free space is a multiple of the volume size: a remainder of 0
    // would otherwise ask for a first volume of no bytes.
    if (firstDisk < perDisk && free % volume != 0) {
        ++firstDisk;
        sizing.firstVolumeShortfall = static_cast<uint32_t>(volume - free % volume);
    }
    sizing.firstDiskVolumes = static_cast<int32_t>(firstDisk);
    return sizing;
}

VolumeSizing SizeForTarget(TargetKind kind, platform::DriveType driveType, int64_t totalSize, int64_t freeSpace) {
    const bool medium = kind == TargetKind::BurnedDisc || kind == TargetKind::Drive;
    if (medium && driveType != platform::DriveType::Fixed && driveType != platform::DriveType::Remote)
        return SizeForMedium(totalSize, freeSpace);
    VolumeSizing sizing = WholeVolumeSizing();
    sizing.freeSpace = freeSpace;
    return sizing;
}

std::vector<SizingLogLine> VolumeSizingLog(int64_t totalSize, int64_t freeSpace, const VolumeSizing& sizing) {
    return {
        {1, "Target disk size - " + SizeText(totalSize)},
        {0, "Target disk free space - " + SizeText(freeSpace) + "]"},
        {1, common::FormatText("Files in disk set - %d/%d", sizing.firstDiskVolumes, sizing.volumesPerDisk)},
        {1, "Zip Volume Size - " + SizeText(sizing.volumeSize)},
        {0, "FirstDiskFreeSpace - " + SizeText(sizing.firstVolumeShortfall) + "]"},
    };
}

}  // namespace engine
