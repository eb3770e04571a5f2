/*
 * Pins down when a backup target is erased, with tables of facts and the choice expected for each
 * row. Removable drives and discs are decided by separate functions from separate fact structures,
 * but both weigh the erase setting and whether the run is unattended, and both answer with an
 * EraseChoice. For discs the need of a format matters as well, so NeedsFormat is checked on its
 * own. The functions get plain values, so no drive or disc has to be present.
 */
#include <gtest/gtest.h>

#include "engine/run/EraseDecision.h"

namespace {

using engine::EraseChoice;
using platform::DiscMediaType;
using platform::DriveType;

constexpr projects::EraseDisk kAsk = projects::EraseDisk::Ask;
constexpr projects::EraseDisk kAlways = projects::EraseDisk::Always;
constexpr projects::EraseDisk kNever = projects::EraseDisk::Never;
// Any other stored number means never too.
constexpr projects::EraseDisk kOther = static_cast<projects::EraseDisk>(-1);

// Rows are filled by position and both flags are bool: swapping unattended and directWrite in a
// row still compiles and tests a different case.
struct RemovableCase {
    projects::EraseDisk setting;
    bool unattended;
    bool directWrite;
    DriveType type;
    bool empty;
    EraseChoice expected;
};

// Asking or erasing is expected only for a removable drive that is written directly and is not
// empty. Three Always rows each take one of these away and expect Keep: empty true, directWrite
// false, a fixed drive.
TEST(EraseDecision, RemovableDrives) {
    const RemovableCase cases[] = {
        {kAsk, false, true, DriveType::Removable, false, EraseChoice::Ask},
        // An unattended run with "ask" writes beside the files: it neither asks nor erases.
        {kAsk, true, true, DriveType::Removable, false, EraseChoice::Keep},
        {kAlways, true, true, DriveType::Removable, false, EraseChoice::Erase},
        {kAlways, false, true, DriveType::Removable, false, EraseChoice::Erase},
        {kNever, false, true, DriveType::Removable, false, EraseChoice::Keep},
        {kOther, false, true, DriveType::Removable, false, EraseChoice::Keep},
        {kAlways, false, true, DriveType::Removable, true, EraseChoice::Keep},
        {kAsk, false, true, DriveType::Removable, true, EraseChoice::Keep},
        {kAlways, false, false, DriveType::Removable, false, EraseChoice::Keep},
        {kAlways, false, true, DriveType::Fixed, false, EraseChoice::Keep},
        {kAsk, false, true, DriveType::Remote, false, EraseChoice::Keep},
    };
    for (const RemovableCase& c : cases) {
        engine::RemovableEraseFacts facts;
        facts.eraseSetting = c.setting;
        facts.unattended = c.unattended;
        facts.directWrite = c.directWrite;
        facts.driveType = c.type;
        facts.empty = c.empty;
        EXPECT_EQ(engine::DecideRemovableErase(facts), c.expected)
            << static_cast<int>(c.setting) << c.unattended << c.directWrite << static_cast<int>(c.type) << c.empty;
    }
}

// Type and size decide together. 4699999999 on a DVD-RAM and 4700000000 on a DVD-RW lie one byte
// apart on the two sides of the limit, while a DVD+RW needs a format even above it and a CD-RW
// none even far below it.
TEST(EraseDecision, FormatIsForDvdPlusRwAndSmallDvdRamOrRw) {
    EXPECT_TRUE(engine::NeedsFormat(DiscMediaType::DvdPlusRw, 4700372992));
    EXPECT_TRUE(engine::NeedsFormat(DiscMediaType::DvdRam, 4699999999));
    EXPECT_TRUE(engine::NeedsFormat(DiscMediaType::DvdRwSequential, 2000000000));
    EXPECT_FALSE(engine::NeedsFormat(DiscMediaType::DvdRwRestricted, 4700000000));
    EXPECT_FALSE(engine::NeedsFormat(DiscMediaType::CdRw, 700000000));
}

// A free value equal to capacity describes a blank disc, 0 a disc with no room left. The
// mediumFlag goes into the facts as it stands; it is true in the open CD-RW rows and false in the
// closed one.
struct DiscCase {
    const char* what;
    projects::EraseDisk setting;
    bool unattended;
    DiscMediaType type;
    int64_t capacity;
    int64_t free;
    bool mediumFlag;
    EraseChoice expected;
};

// Above the 4700000000 tried in the format test, so the DVD-RW rows of this size count as
// full-size; the small DVD-RAM rows use 2000000000 to fall below the limit.
constexpr int64_t kDvd = 4700372992;
constexpr int64_t kCd = 734003200;

// Refuse is expected only where the setting is Ask, the run is unattended and the disc needs a
// format. The same setting, unattended, gives Keep for a full-size DVD-RW or an open CD-RW. The
// setting Never outranks the need of a format: its DVD+RW row expects Keep.
TEST(EraseDecision, RewritableDiscs) {
    const DiscCase cases[] = {
        // A DVD+RW always needs a format: asked about when attended, never done unattended with "ask".
        {"DVD+RW with data, attended", kAsk, false, DiscMediaType::DvdPlusRw, kDvd, 0, false, EraseChoice::Ask},
        {"DVD+RW with data, unattended", kAsk, true, DiscMediaType::DvdPlusRw, kDvd, 0, false, EraseChoice::Refuse},
        {"blank DVD+RW, unattended", kAsk, true, DiscMediaType::DvdPlusRw, kDvd, kDvd, false, EraseChoice::Refuse},
        {"DVD+RW, unattended, always", kAlways, true, DiscMediaType::DvdPlusRw, kDvd, 0, false, EraseChoice::Erase},
        {"DVD+RW, never", kNever, false, DiscMediaType::DvdPlusRw, kDvd, 0, false, EraseChoice::Keep},
        // A full-size DVD-RW with data: left alone unattended, asked about attended.
        {"DVD-RW with data, unattended", kAsk, true, DiscMediaType::DvdRwSequential, kDvd, 0, true, EraseChoice::Keep},
        {"DVD-RW with data, attended", kAsk, false, DiscMediaType::DvdRwSequential, kDvd, 0, true, EraseChoice::Ask},
        {"blank DVD-RW", kAlways, false, DiscMediaType::DvdRwSequential, kDvd, kDvd, false, EraseChoice::Keep},
        {"small DVD-RAM, unattended", kAsk, true, DiscMediaType::DvdRam, 2000000000, 0, false, EraseChoice::Refuse},
        {"small DVD-RAM, always", kAlways, true, DiscMediaType::DvdRam, 2000000000, 0, false, EraseChoice::Erase},
        // A CD-RW is erased only when it stays open with earlier sessions.
        {"closed CD-RW", kAlways, false, DiscMediaType::CdRw, kCd, 0, false, EraseChoice::Keep},
        {"open CD-RW, attended", kAsk, false, DiscMediaType::CdRw, kCd, kCd / 2, true, EraseChoice::Ask},
        {"open CD-RW, unattended", kAsk, true, DiscMediaType::CdRw, kCd, kCd / 2, true, EraseChoice::Keep},
        {"open CD-RW, always", kAlways, true, DiscMediaType::CdRw, kCd, kCd / 2, true, EraseChoice::Erase},
        {"blank CD-RW", kAlways, false, DiscMediaType::CdRw, kCd, kCd, true, EraseChoice::Keep},
        // Write-once discs are never erased, open or closed.
        {"CD-R", kAlways, false, DiscMediaType::CdR, kCd, 0, true, EraseChoice::Keep},
        {"DVD-R", kAlways, false, DiscMediaType::DvdR, kDvd, 0, true, EraseChoice::Keep},
        {"DVD+R", kAsk, false, DiscMediaType::DvdPlusR, kDvd, 0, true, EraseChoice::Keep},
        {"DVD+R DL", kAlways, true, DiscMediaType::DvdPlusRDualLayer, kDvd * 2, 0, false, EraseChoice::Keep},
    };
    for (const DiscCase& c : cases) {
        engine::DiscEraseFacts facts;
        facts.eraseSetting = c.setting;
        facts.unattended = c.unattended;
        facts.mediaType = c.type;
        facts.capacity = c.capacity;
        facts.freeSpace = c.free;
        facts.mediumFlag = c.mediumFlag;
        EXPECT_EQ(engine::DecideDiscErase(facts), c.expected) << c.what;
    }
}

}  // namespace
