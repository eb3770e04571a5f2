// What the erase and clear windows show of a drive, on the fake workstation.

#include "engine/discs/DriveFacts.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

TEST(DescribeDrive, NamesTheDriveItsLabelAndItsType) {
    platform::ScopedSystemTree workstation(
        platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation"));
    const struct {
        const char* drive;
        const char* text;
        const char* type;
        int image;
    } cases[] = {
        {"/media/ana/MY STICK/", "/media/ana/MY STICK/ [MY STICK]", "REMOVABLE", 0},
        {"/dev/sr0", "/dev/sr0 [DVD_2024]", "CD/DVD", 2},  // the disc mounted from the writer
        {"/dev/sr1", "/dev/sr1", "CD/DVD", 2},             // a writer whose disc is not mounted
        {"/mnt/nas", "/mnt/nas", "REMOTE", 3},
        {"/run/user/1000", "/run/user/1000", "RAMDISK", 4},
    };
    for (const auto& c : cases) {
        const engine::DriveFacts facts = engine::DescribeDrive(c.drive);
        EXPECT_EQ(facts.driveText, c.text) << c.drive;
        EXPECT_EQ(facts.typeName, c.type) << c.drive;
        EXPECT_EQ(facts.imageIndex, c.image) << c.drive;
    }
}

TEST(SpaceText, SaysWhenTheSizeIsUnknown) {
    EXPECT_EQ(engine::SpaceText(false, 123), "Unknown size");
    EXPECT_EQ(engine::SpaceText(true, 681574400), "650.0 MB  (681 574 400 bytes)");
}

}  // namespace
