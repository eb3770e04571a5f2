// The lookups behind the CD/DVD messages and the media windows, and the rule that closes a disc.

#include "engine/discs/CZkBkBurnItem.h"
#include "engine/discs/DiscTexts.h"

#include "common/ProgramTextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// The codes are a byte wide, hence the samples up to 255. The gaps at 13, 14 and 18 are listed on
// purpose, so that a shifted table would be noticed.
TEST(GetMediaTypeName, NamesEveryCodeAndGivesNAForTheRest) {
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown or No Disc in the drive"}, {1, "CD-ROM"}, {2, "CD-R"}, {3, "CD-RW"}, {4, "DVD-ROM"},
        {5, "DVD-R"}, {6, "DVD-RAM"}, {7, "DVD-RW"}, {8, "DVD-RW"}, {9, "DVD-RW"}, {10, "DVD+RW"}, {11, "DVD+R"},
        {12, "DVD+R DL"}, {13, "NA"}, {14, "NA"}, {15, "DD-CDROM"}, {16, "DD-CDR"}, {17, "DD-CDRW"}, {18, "NA"},
        {200, "NA"}, {255, "NA"},
    };
    for (const auto& [code, name] : cases) {
        // A value that must be replaced, which shows that unknown codes are written as "NA" and
        // not just left alone.
        std::string text = "old";
        engine::GetMediaTypeName(static_cast<uint8_t>(code), &text);
        EXPECT_EQ(text, name) << code;
    }
    engine::GetMediaTypeName(3, nullptr);  // no string to write: nothing happens
}

TEST(GetBurnErrorText, HoldsATextForEachOfItsCodesInAscendingOrder) {
    const auto& codes = engine::kBurnErrorCodes;
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // adjacent_find sees only neighbours, so it finds each duplicate just because the list is
    // sorted.
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "a code listed twice";
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(codes[6], 0x0200);
    EXPECT_EQ(codes.back(), 0x7306);
    // A code's position in kBurnErrorCodes is the number of its text, so the count in the table
    // and the list have to change together.
    EXPECT_EQ(common::GetTextTableCount(common::LoadBinResource(377), common::LoadBinResource(130)), 253);
    for (int code : codes) {
        std::string text;
        engine::GetBurnErrorText(code, &text);
        // "NA" and "NF" are the lookup's own signs for a text beyond the count and for one whose
        // place in the table does not fit; neither may appear with the real resources.
        EXPECT_FALSE(text.empty() || text == "NA" || text == "NF") << code;
    }
}

TEST(GetBurnErrorText, GivesTheKitsAndTheDrivesTexts) {
    // Sense codes are two bytes in one number, ASC high and ASCQ low: 0x3A01 is ASC 3A with ASCQ
    // 01. Codes that are not listed give an empty text and replace the old one.
    const std::pair<int, const char*> cases[] = {
        {0x0C00, "Write error"},                        // ASC 0C, ASCQ 00
        {0x3A01, "Medium not present - tray closed"},
        {0x5DFF, "Failure prediction threshold exceeded (false)"},
        {0x7306, "Recorded media area is almost full"},
        {4, "The backup's files do not fit in the free space of the disc"},
        {6, ""},       // between the kit's codes and the sense codes
        {0x0405, ""},  // an ASCQ of 04 that the table leaves out
        {-1, ""},
        {0x10000, ""},
    };
    for (const auto& [code, expected] : cases) {
        std::string text = "old";
        engine::GetBurnErrorText(code, &text);
        EXPECT_EQ(text, expected) << std::hex << code;
    }
}

TEST(GetBurnErrorText, FallsBackToNAAndNFWhenTheTextTableFallsShort) {
    const auto key = common::LoadBinResource(130);
    const auto real = common::LoadBinResource(377);
    ASSERT_FALSE(real.empty());
    // The count says 10 texts: codes from the eleventh on have no text.
    std::vector<uint8_t> shortened(real.begin(), real.end());
    // The count's first byte is stored XORed with byte 20 of the key, so 10 has to go through the
    // same byte to be read back as 10.
    shortened[0] = static_cast<uint8_t>(10 ^ key[20]);
    shortened[1] = shortened[2] = shortened[3] = 0;
    // A count of 10 covers the positions 0 to 9, so position 10 is the first one without a text.
    EXPECT_EQ(engine::LookUpBurnErrorText(engine::kBurnErrorCodes[10], shortened, key), "NA");
    EXPECT_EQ(engine::LookUpBurnErrorText(0x7306, shortened, key), "NA");
    // Cut off inside its texts: the offsets no longer fit.
    const std::vector<uint8_t> cut(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(real.size() / 2));
    EXPECT_EQ(engine::LookUpBurnErrorText(0x7306, cut, key), "NF");
    EXPECT_EQ(engine::LookUpBurnErrorText(0x7306, std::vector<uint8_t>{1, 2}, key), "NF");
    // Missing resources give the empty text, as does a code outside the table.
    EXPECT_EQ(engine::LookUpBurnErrorText(0x0C00, {}, key), "");
    EXPECT_EQ(engine::LookUpBurnErrorText(0x0C00, real, {}), "");
    // The code is looked up before the table is used: an unlisted code gives the empty text even
    // with a damaged table, not "NF".
    EXPECT_EQ(engine::LookUpBurnErrorText(6, cut, key), "");
}

TEST(FormatDriveSpace, ShowsMegabytesAndTheGroupedByteCount) {
    // A megabyte is 1048576 bytes here: 681574400 / 1048576 = 650. Below, 4700372992 bytes are
    // 4482.625 and are shown as 4482.6.
    EXPECT_EQ(engine::FormatDriveSpace(681574400), "650.0 MB  (681 574 400 bytes)");
    EXPECT_EQ(engine::FormatDriveSpace(0), "0.0 MB  (0 bytes)");
    EXPECT_EQ(engine::FormatDriveSpace(999), "0.0 MB  (999 bytes)");
    EXPECT_EQ(engine::FormatDriveSpace(4700372992ULL), "4482.6 MB  (4 700 372 992 bytes)");
}

TEST(DriveImageIndex, PicksThePictureOfEachDriveType) {
    using platform::DriveType;
    // A value outside the enumeration gets the picture of a fixed disk, 1, while Unknown and
    // NoRootDir share picture 5.
    const std::pair<DriveType, int> cases[] = {
        {DriveType::Removable, 0}, {DriveType::Fixed, 1},     {DriveType::CdRom, 2},     {DriveType::Remote, 3},
        {DriveType::RamDisk, 4},   {DriveType::Unknown, 5},   {DriveType::NoRootDir, 5}, {static_cast<DriveType>(9), 1},
    };
    for (const auto& [type, index] : cases)
        EXPECT_EQ(engine::DriveImageIndex(type), index) << static_cast<int>(type);
}

TEST(ShouldFinalizeDisc, ClosesTheDiscWhenTenMegabytesOrLessStayFree) {
    // 10 * 1048576 bytes. The limit itself still closes the disc; one byte above it leaves the
    // disc open.
    constexpr int64_t kTenMB = 10485760;
    constexpr uint64_t kBatch = 700 << 20;
    const struct {
        int64_t freeSpace;
        uint64_t batch;
        bool finalize;
    } cases[] = {
        {kTenMB + kBatch, kBatch, true},        // exactly 10 MB left
        {kTenMB + kBatch + 1, kBatch, false},   // one byte more stays open
        {kTenMB - 1 + kBatch, kBatch, true},
        {kBatch, kBatch, true},                 // nothing left
        {kBatch - 1, kBatch, true},             // more than fits: nothing left either
        {kTenMB, 0, true},
        {kTenMB + 1, 0, false},
        {0, 0, true},
        {-5, 100, true},                        // a free space the disc could not tell
        {INT64_MAX, UINT64_MAX, true},
        {INT64_MAX, 0, false},
    };
    // The sizes mix signed and unsigned numbers. Subtracting kBatch from kBatch - 1 as unsigned
    // would wrap to a huge free space and leave a full disc open, so such rows expect true.
    for (const auto& c : cases)
        EXPECT_EQ(engine::ShouldFinalizeDisc(c.freeSpace, c.batch), c.finalize) << c.freeSpace << " - " << c.batch;
}

TEST(SumOfPartSizes, AddsThePartsThatAreThere) {
    testsupport::TempDir dir;
    // The first member is the file that is measured; the second is the name it will get, which
    // does not exist here. The missing part counts as 0, so the sum is 1000 + 234 = 1234.
    const std::vector<CZkBkBurnItem> parts = {
        {dir.WriteFile("a.z01", std::string(1000, 'a')), "/final/a.z01"},
        {dir / "missing.z02", "/final/a.z02"},
        {dir.WriteFile("a.zip", std::string(234, 'b')), "/final/a.zip"},
    };
    EXPECT_EQ(engine::SumOfPartSizes(parts), 1234u);
    EXPECT_EQ(engine::SumOfPartSizes({}), 0u);
}

}  // namespace
