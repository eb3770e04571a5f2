#pragma once
// The restore's power-cut tests: the file systems they try, and what they read and commit on the
// disks (tests/support/PowerCutDisks.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/engine/restore/RestoreHome.h"
#include "tests/support/PowerCutDisks.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// The file systems tried, by name as mount takes it.
struct PowerCutCase {
    const char* name;
    const char* fsType;
    bool replacing;  // the restore writes over older versions of every file
    bool mirrored = false;  // through a FUSE mirror of the disks
};

// What every power-cut test tries: each file system, into new files and over older versions.
inline constexpr PowerCutCase kPowerCutCases[] = {
    {"ext4_new", "ext4", false}, {"ext4_replacing", "ext4", true},
    {"xfs_new", "xfs", false},   {"xfs_replacing", "xfs", true},
    {"bindfs_ext4_new", "ext4", false, true}, {"bindfs_ext4_replacing", "ext4", true, true}};
inline std::string PowerCutCaseName(const ::testing::TestParamInfo<PowerCutCase>& info) { return info.param.name; }

// Commits what the disk's journal holds, as another program's flush of a file of its own does
// (kOtherProgramsFile at the disk's top): every name given so far, and the data that were flushed.
inline constexpr const char* kOtherProgramsFile = ".other-program";
// Every file below `folder` but the other program's.
inline Tree ReadRestoredTree(const std::string& folder) {
    Tree tree = ReadTree(folder);
    std::erase_if(tree, [](const auto& file) { return file.first.ends_with(kOtherProgramsFile); });
    return tree;
}
inline bool CommitJournal(const std::string& mountPoint) {
    const std::string other = mountPoint + "/" + kOtherProgramsFile;
    const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool committed = write(fd, "x", 1) == 1 && fsync(fd) == 0;
    close(fd);
    return committed;
}

}  // namespace testsupport
