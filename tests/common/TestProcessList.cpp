/*
 * Checks the process list against the one process the test knows for certain, itself, and the USB
 * drive check against a prepared tree with known mounts and devices. The last test asks the same
 * question without that tree, where a path that does not exist must give no.
 */
#include "common/ProcessList.h"

#include "platform/core/SystemTree.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(ProcessList, HoldsThisProcessWithItsExecutable) {
    std::vector<CProcessEntry> list(3);  // emptied first
    ASSERT_TRUE(common::GetProcessList(list));
    char exe[4096] = {};
    // readlink writes no terminating zero; the zeroed array and the byte held back keep exe a
    // proper string for the comparison below.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    int own = 0;
    for (const CProcessEntry& entry : list) {
        EXPECT_EQ(entry.taskId, 0);
        EXPECT_EQ(entry.userValue, 0u);
        if (entry.processId == static_cast<uint32_t>(getpid())) {
            ++own;
            EXPECT_EQ(entry.modulePath, exe);
        }
    }
    EXPECT_EQ(own, 1);
}

// A callback that returns false ends the walk after the first process, yet EnumAllProcesses still
// returns true: stopping early is no failure.
TEST(ProcessList, CallbackGetsTheUserValueAndCanStop) {
    int calls = 0;
    uint32_t seenValue = 0;
    EXPECT_TRUE(common::EnumAllProcesses(
        [&](uint32_t, uint16_t, const std::string&, uint32_t user) {
            ++calls;
            seenValue = user;
            return false;
        },
        77));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenValue, 77u);
}

TEST(IsUsbDrive, ByMountPointPathOrDevice) {
    platform::ScopedSystemTree tree(platform::SystemTree(testsupport::FixturesDir() + "/drives/workstation"));
    struct Case {
        const char* drive;
        bool usb;
    } cases[] = {
        {"/media/ana/MY STICK", true},
        {"/media/ana/MY STICK/backup/p.zip", true},
        {"/dev/sdb1", true},
        {"/mnt/usbdisk", true},
        {"/mnt/card", false},  // removable, but not on USB
        {"/home/ana", false},
        {"/mnt/nas", false},
        {"/media/ana/DVD_2024", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::IsUsbDrive(c.drive), c.usb) << c.drive;
}

TEST(IsUsbDrive, NoSuchDriveOnThisMachine) {
    EXPECT_FALSE(common::IsUsbDrive("/no/such/drive"));
}

}  // namespace
