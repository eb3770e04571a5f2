#include <gtest/gtest.h>

#include "engine/run/VolumeSizing.h"

namespace {

struct SizingCase {
    const char* medium;
    int64_t total;
    int64_t free;
    int64_t usable;
    int32_t perDisk;
    int32_t firstDisk;
    uint32_t volume;
    uint32_t shortfall;
};

class VolumeSizingTable : public ::testing::TestWithParam<SizingCase> {};

TEST_P(VolumeSizingTable, CutsTheArchiveToFitTheMedium) {
    const SizingCase& c = GetParam();
    const engine::VolumeSizing sizing = engine::SizeForMedium(c.total, c.free);
    EXPECT_EQ(sizing.usableSize, c.usable);
    EXPECT_EQ(sizing.volumesPerDisk, c.perDisk);
    EXPECT_EQ(sizing.firstDiskVolumes, c.firstDisk);
    EXPECT_EQ(sizing.volumeSize, c.volume);
    EXPECT_EQ(sizing.firstVolumeShortfall, c.shortfall);
    // Never an empty first volume, and the first disk never takes more than it has free.
    if (sizing.firstDiskVolumes > 0) {
        EXPECT_LT(sizing.firstVolumeShortfall, sizing.volumeSize);
        const int64_t firstDiskBytes = static_cast<int64_t>(sizing.firstDiskVolumes) * sizing.volumeSize -
                                       sizing.firstVolumeShortfall;
        EXPECT_LE(firstDiskBytes, sizing.freeSpace);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, VolumeSizingTable,
    ::testing::Values(
        // A blank DVD: the free space is capped to the usable size, three whole volumes.
        SizingCase{"blank DVD", 4700372992, 4700372992, 4691611392, 3, 3, 1563870464, 0},
        SizingCase{"blank CD", 734003200, 734003200, 729808896, 1, 1, 729808896, 0},
        SizingCase{"USB 1 GB, 400 MB free", 1000000000, 400000000, 995805696, 1, 1, 995805696, 595805696},
        SizingCase{"USB 8 GB, 3 GB free", 8000000000, 3000000000, 7999999980, 4, 2, 1999999995, 999999990},
        SizingCase{"just below the large-medium threshold", 5773741823, 5773741823, 4691611392, 3, 3, 1563870464, 0},
        SizingCase{"at the large-medium threshold", 5773741824, 5773741824, 5773741810, 3, 3, 1924580603, 0},
        // A medium between 1 GiB and a DVD's size never gets more than it holds.
        SizingCase{"1 GiB exactly", 1073741824, 1073741824, 1069547520, 1, 1, 1069547520, 0},
        SizingCase{"USB 4 GB", 4000000000, 1000000000, 3995805696, 2, 1, 1997902848, 997902848},
        SizingCase{"just below 1 GiB", 1073741823, 1073741823, 1069547519, 1, 1, 1069547519, 0},
        // A full first disk takes no volume instead of an empty one.
        SizingCase{"small disk without room", 1000000000, 0, 995805696, 1, 0, 995805696, 0},
        SizingCase{"large disk without room", 8000000000, 0, 7999999980, 4, 0, 1999999995, 0},
        // Room for whole volumes only: no volume of 0 bytes in front of them.
        SizingCase{"room for exactly one volume", 8000000000, 1999999995, 7999999980, 4, 1, 1999999995, 0},
        SizingCase{"room for exactly two volumes", 8000000000, 3999999990, 7999999980, 4, 2, 1999999995, 0},
        // A free space the drive could not tell counts as none.
        SizingCase{"unknown free space", 1000000000, -1, 995805696, 1, 0, 995805696, 0}),
    [](const auto& info) {
        std::string name = info.param.medium;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(VolumeSizing, AMediumTooSmallToHoldAnythingHasNoUsableSize) {
    for (int64_t total : {int64_t{0}, int64_t{4194304}, int64_t{-1}}) {
        const engine::VolumeSizing sizing = engine::SizeForMedium(total, total);
        EXPECT_LE(sizing.usableSize, 0) << total;
        EXPECT_EQ(sizing.firstDiskVolumes, 0) << total;
    }
}

TEST(VolumeSizing, FoldersAndFixedDrivesTakeOneVolumeOfTwoGiB) {
    const engine::VolumeSizing whole = engine::WholeVolumeSizing();
    EXPECT_EQ(whole.volumesPerDisk, 1);
    EXPECT_EQ(whole.firstDiskVolumes, 1);
    EXPECT_EQ(whole.volumeSize, 0x80000000u);
    EXPECT_EQ(whole.firstVolumeShortfall, 0u);
}

// Only a removable medium or a disc is cut to its size; a drive of the other kinds, a folder and the
// backup folder take whole volumes, whatever their size, and keep their free space as measured.
TEST(VolumeSizing, OnlyARemovableMediumOrADiscIsCutToItsSize) {
    using engine::TargetKind;
    using platform::DriveType;
    constexpr int64_t kSmall = 100 << 20;  // 100 MiB, 60 MiB free
    constexpr int64_t kFree = 60 << 20;
    struct Case {
        TargetKind kind;
        DriveType drive;
        bool cut;
    };
    const Case cases[] = {
        {TargetKind::Drive, DriveType::Removable, true},   {TargetKind::BurnedDisc, DriveType::CdRom, true},
        {TargetKind::Drive, DriveType::CdRom, true},       {TargetKind::Drive, DriveType::Fixed, false},
        {TargetKind::Drive, DriveType::Remote, false},     {TargetKind::Folder, DriveType::Removable, false},
        {TargetKind::LocalDisk, DriveType::Removable, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.kind)) + "/" + std::to_string(static_cast<int>(c.drive));
        const engine::VolumeSizing sizing = engine::SizeForTarget(c.kind, c.drive, kSmall, kFree);
        if (c.cut) {
            const engine::VolumeSizing medium = engine::SizeForMedium(kSmall, kFree);
            EXPECT_EQ(sizing.volumeSize, medium.volumeSize) << label;
            EXPECT_EQ(sizing.firstVolumeShortfall, medium.firstVolumeShortfall) << label;
            EXPECT_EQ(sizing.freeSpace, medium.freeSpace) << label;
        } else {
            EXPECT_EQ(sizing.volumeSize, engine::kWholeVolumeSize) << label;
            EXPECT_EQ(sizing.firstVolumeShortfall, 0u) << label;
            EXPECT_EQ(sizing.freeSpace, kFree) << label;
        }
    }
    // A medium too small to be written has no volume size: the run ends on it.
    EXPECT_EQ(engine::SizeForTarget(TargetKind::Drive, DriveType::Removable, 1 << 20, 1 << 20).volumeSize, 0u);
    EXPECT_EQ(engine::SizeForTarget(TargetKind::Drive, DriveType::Fixed, 1 << 20, 1 << 20).volumeSize,
              engine::kWholeVolumeSize);
}

TEST(VolumeSizing, TheFiveLogLinesDescribeTheSizing) {
    const engine::VolumeSizing sizing = engine::SizeForMedium(8000000000, 3000000000);
    const std::vector<engine::SizingLogLine> lines = engine::VolumeSizingLog(8000000000, sizing.freeSpace, sizing);
    ASSERT_EQ(lines.size(), 5u);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Target disk size - 7.45 GB (8 000 000 000 bytes)"},
        {0, "Target disk free space - 2.79 GB (3 000 000 000 bytes)]"},
        {1, "Files in disk set - 2/4"},
        {1, "Zip Volume Size - 1.86 GB (1 999 999 995 bytes)"},
        {0, "FirstDiskFreeSpace - 953.67 MB (999 999 990 bytes)]"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].first) << i;
        EXPECT_EQ(lines[i].text, expected[i].second) << i;
    }
    const std::vector<engine::SizingLogLine> folder = engine::VolumeSizingLog(0, 0, engine::WholeVolumeSizing());
    EXPECT_EQ(folder[2].text, "Files in disk set - 1/1");
    EXPECT_EQ(folder[3].text, "Zip Volume Size - 2.0 GB (2 147 483 648 bytes)");
}

}  // namespace
