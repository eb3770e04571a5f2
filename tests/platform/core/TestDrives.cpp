/*
 * Checks how paths and device names are matched to mounted drives, first on the fixed machine that
 * Workstation() describes, then on the running one. Tests that hand over that tree as the last
 * argument have exact answers; without it the calls ask the real system, so HostMountsAnswer can
 * only check loosely. The last test takes one mounted ext4 volume through the calls in turn: the
 * device FindDrive gives for a path leads back to the mount and on to its label and UUID.
 */
#include "platform/core/Drives.h"

#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"
#include "tests/platform/core/WorkstationFixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::DriveType;

using testsupport::Workstation;

// Paths mostly lie below a mount point, so the innermost mount has to win: "/home/ana" is on
// /dev/sda2, but "/home/ana/remote/x" belongs to the mount at "/home/ana/remote" and is Remote
// with no device.
TEST(Drives, TypesFromMountinfoAndSysfs) {
    const auto tree = Workstation();
    struct Case {
        const char* path;
        DriveType type;
        const char* device;
        bool usb;
    } cases[] = {
        {"/home/ana", DriveType::Fixed, "/dev/sda2", false},
        {"/data/x", DriveType::Fixed, "/dev/sda3", false},  // btrfs: anonymous device number
        {"/data/bound", DriveType::Fixed, "/dev/sda2", false},
        {"/media/ana/MY STICK/a", DriveType::Removable, "/dev/sdb1", true},
        {"/media/ana/DVD_2024", DriveType::CdRom, "/dev/sr0", false},
        {"/mnt/nas/backup", DriveType::Remote, "", false},
        {"/home/ana/remote/x", DriveType::Remote, "", false},
        {"/run/user/1000", DriveType::RamDisk, "", false},
        {"/mnt/card", DriveType::Removable, "/dev/mmcblk0p1", false},  // removable flag, no USB
        {"/mnt/usbdisk", DriveType::Removable, "/dev/sdd1", true},     // USB bus, no flag
        {"/proc/1", DriveType::Unknown, "", false},
    };
    for (const Case& c : cases) {
        auto drive = platform::FindDrive(c.path, tree);
        // Stops the whole test, as the lines below dereference `drive`.
        ASSERT_TRUE(drive) << c.path;
        EXPECT_EQ(drive->type, c.type) << c.path;
        EXPECT_EQ(drive->device, c.device) << c.path;
        EXPECT_EQ(drive->usb, c.usb) << c.path;
        EXPECT_EQ(platform::GetDriveType(c.path, tree), c.type) << c.path;
    }
    // Without a leading slash there is no mount to look under, which is a different answer from
    // the Unknown of "/proc/1".
    EXPECT_EQ(platform::GetDriveType("relative", tree), DriveType::NoRootDir);
}

TEST(Drives, ListLeavesOutKernelViews) {
    const auto drives = platform::ListDrives(Workstation());
    std::vector<std::string> points;
    for (const auto& d : drives)
        points.push_back(d.mount.mountPoint);
    // The order counts too, and it is not sorted: "/data/bound" comes last. "/proc" is absent
    // although FindDrive answers for "/proc/1". The space in "MY STICK" has to come back as a
    // space, since mountinfo writes it as \040.
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/data", "/media/ana/MY STICK", "/media/ana/DVD_2024",
                                                "/mnt/nas", "/run/user/1000", "/home/ana/remote", "/mnt/card",
                                                "/mnt/usbdisk", "/data/bound"}));
}

// A device node as the path means the drive mounted from it, not the file system that holds /dev.
TEST(Drives, FoundByDevice) {
    const auto tree = Workstation();
    auto stick = platform::FindDrive("/dev/sdb1", tree);
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->mount.mountPoint, "/media/ana/MY STICK");
    auto dvd = platform::FindDrive("/dev/sr0", tree);
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->type, DriveType::CdRom);
}

TEST(Drives, LabelsAndSerialsFromUdevLinks) {
    const auto tree = Workstation();
    struct Case {
        const char* device;
        bool found;
        const char* label;
        const char* uuid;
    } cases[] = {
        {"/dev/sdb1", true, "MY STICK", "1234-ABCD"},
        {"/dev/sr0", true, "DVD_2024", ""},
        {"/dev/sda2", true, "", "0f1e2d3c-aaaa-bbbb-cccc-123456789abc"},
        {"/dev/sdd1", false, "", ""},
        {"/dev/nothing", false, "", ""},
        {"", false, "", ""},
    };
    // A new `id` for each row shows that a failed read leaves label and UUID empty. One of the two
    // is enough for success: "/dev/sr0" has only a label, "/dev/sda2" only a UUID.
    for (const Case& c : cases) {
        platform::VolumeId id;
        EXPECT_EQ(platform::ReadVolumeId(c.device, id, tree), c.found) << c.device;
        EXPECT_EQ(id.label, c.label) << c.device;
        EXPECT_EQ(id.uuid, c.uuid) << c.device;
    }
}

TEST(Drives, HostMountsAnswer) {
    const auto drives = platform::ListDrives();
    ASSERT_FALSE(drives.empty());
    // Indexed by the number of the DriveType, so the order must follow the enum, and a value above
    // 6 would read past the end.
    static const char* kNames[] = {"unknown", "no root", "removable", "fixed", "remote", "cd-rom", "ram"};
    std::string view;
    for (const auto& d : drives) {
        uint64_t freeBytes = 0, total = 0;
        // A mount that gives no figures is still listed, just without them.
        const bool space = platform::GetSpace(d.mount.mountPoint, freeBytes, total);
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        view += "  " + d.mount.mountPoint + " " + d.mount.fsType + " " + kNames[static_cast<int>(d.type)] +
                (d.device.empty() ? "" : " " + d.device) +
                (space ? " " + std::to_string(freeBytes >> 20) + "/" + std::to_string(total >> 20) + " MiB free"
                       : "") +
                "\n";
#pragma GCC diagnostic pop
    }
    std::printf("This machine's drives:\n%s", view.c_str());
    EXPECT_NE(platform::GetDriveType("/"), DriveType::NoRootDir);
    EXPECT_EQ(platform::GetDriveType("/no/such/folder/here"), DriveType::NoRootDir);
    uint64_t freeBytes = 0, total = 0;
    EXPECT_FALSE(platform::GetSpace("/no/such/folder/here", freeBytes, total));
}

TEST(Drives, RealLoopMountedExt4) {
    testsupport::TempDir dir;
    // Declared after `dir`, so it is destroyed first, while the folder holding its mount point
    // still exists.
    testsupport::LoopMount volume(dir, dir / "mnt");
    if (!volume.Skip().empty())
        GTEST_SKIP() << volume.Skip();

    auto drive = platform::FindDrive(volume.MountPoint() + "/some/file");
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->mount.mountPoint, volume.MountPoint());
    EXPECT_EQ(drive->mount.fsType, "ext4");
    EXPECT_EQ(drive->device, volume.Device());
    EXPECT_EQ(drive->type, DriveType::Fixed);
    EXPECT_FALSE(drive->usb);

    auto byDevice = platform::FindDrive(volume.Device());
    ASSERT_TRUE(byDevice);
    EXPECT_EQ(byDevice->mount.mountPoint, volume.MountPoint());

    platform::VolumeId id;
    ASSERT_TRUE(platform::ReadVolumeId(drive->device, id));
    EXPECT_EQ(id.label, "QB_LABEL");
    EXPECT_EQ(id.fsType, "ext4");
    // A UUID in text form is 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.uuid.size(), 36u) << id.uuid;

    uint64_t freeBytes = 0, total = 0;
    ASSERT_TRUE(platform::GetSpace(volume.MountPoint(), freeBytes, total));
    // More than 4194304 and at most 8388608 bytes; a range, because ext4 keeps part of a volume
    // for its own tables.
    EXPECT_GT(total, 4u << 20);
    EXPECT_LE(total, 8u << 20);
    EXPECT_LE(freeBytes, total);
}

}  // namespace
