// The kit's small tables: media types of drive profiles, sense codes in libburn's messages, and
// the device list read from sysfs.

#include "platform/burn/BurnMessages.h"
#include "platform/burn/DiscDevices.h"
#include "platform/burn/DiscRecorder.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using platform::DiscMediaType;

// Several profiles share one type: 0x11, 0x15 and 0x16 all give DvdR, while 0x17 and 0x2b have
// dual-layer types of their own. A number outside the table, such as -1 or the Blu-ray profiles,
// gives Unknown and not the nearest type; 0xffff is the one high value with a meaning.
TEST(MediaTypeFromProfile, MapsEveryProfileTheProgramNamesAndNothingElse) {
    const std::pair<int, DiscMediaType> cases[] = {
        {0x00, DiscMediaType::Unknown},        // no disc
        {0x08, DiscMediaType::CdRom},
        {0x09, DiscMediaType::CdR},
        {0x0a, DiscMediaType::CdRw},
        {0x10, DiscMediaType::DvdRom},
        {0x11, DiscMediaType::DvdR},
        {0x15, DiscMediaType::DvdR},           // dual layer, sequential
        {0x16, DiscMediaType::DvdR},           // dual layer, jump
        {0x12, DiscMediaType::DvdRam},
        {0xffff, DiscMediaType::DvdRam},       // libburn's file drive
        {0x13, DiscMediaType::DvdRwRestricted},
        {0x14, DiscMediaType::DvdRwSequential},
        {0x17, DiscMediaType::DvdRwDualLayer},
        {0x1a, DiscMediaType::DvdPlusRw},
        {0x2a, DiscMediaType::DvdPlusRw},
        {0x1b, DiscMediaType::DvdPlusR},
        {0x2b, DiscMediaType::DvdPlusRDualLayer},
        {0x20, DiscMediaType::DdCdRom},
        {0x21, DiscMediaType::DdCdR},
        {0x22, DiscMediaType::DdCdRw},
        {0x40, DiscMediaType::Unknown},        // BD-ROM
        {0x41, DiscMediaType::Unknown},        // BD-R
        {0x43, DiscMediaType::Unknown},        // BD-RE
        {0x02, DiscMediaType::Unknown},        // removable disk
        {-1, DiscMediaType::Unknown},
    };
    for (const auto& [profile, type] : cases)
        EXPECT_EQ(platform::MediaTypeFromProfile(profile), type) << std::hex << profile;
}

// The bracket holds the sense key and two hexadecimal bytes. The key is left out and the bytes are
// joined, the first one high: [5 21 02] gives 0x2102.
TEST(SenseCodeOfMessage, ReadsTheAdditionalSenseOfLibburnsScsiMessages) {
    // 0 stands both for a message without a complete bracket and for the code 00 00, so a caller
    // cannot tell them apart. "[3 0C]" gives 0 and not half a code, and "[2]" does not end the
    // search, since the full bracket after it is still read.
    const std::pair<const char*, int> cases[] = {
        {"SCSI error condition on command 2Ah WRITE(10): [3 0C 00] Write error", 0x0C00},
        {"SCSI error on get_nwa: [5 21 02] Invalid address for write", 0x2102},
        {"[2 3A 01] Medium not present - tray closed", 0x3A01},
        {"[5 5d ff] lower case digits", 0x5DFF},
        {"[0 00 00] (No error reported by SCSI transaction)", 0},
        {"Image write cancelled", 0},
        {"[3 0C] cut short", 0},
        {"[x 0C 00] not a key", 0},
        {"track [2] then [3 73 06] RMA/PMA is almost full", 0x7306},
        {"", 0},
    };
    for (const auto& [message, code] : cases)
        EXPECT_EQ(platform::SenseCodeOfMessage(message), code) << message;
}

// The devices are read below a given root, here a fixture tree, so the result does not depend on
// the drives of the machine that runs the test.
TEST(ListDiscDevices, ListsTheOpticalDrivesOfTheMachineWithVendorAndModel) {
    const platform::SystemTree workstation(testsupport::FixturesDir() + "/drives/workstation");
    const auto devices = platform::ListDiscDevices(workstation);
    // Asserted, not expected: with an empty list, devices[0] below would read past its end.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].address, "/dev/sr0");
    EXPECT_EQ(devices[0].name, "HL-DT-ST DVDRAM GH24NSD1");

    // A tree without any device folders gives an empty list, as on a machine that has no drive.
    testsupport::TempDir empty;
    EXPECT_TRUE(platform::ListDiscDevices(platform::SystemTree(empty.Path())).empty());
}

}  // namespace
