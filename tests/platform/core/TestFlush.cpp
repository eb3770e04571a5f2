#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/Flush.h"
#include "platform/core/FlushBehind.h"
#include "tests/support/DescriptorsTaken.h"
#include "tests/support/FuseMount.h"
#include "tests/support/LoopMount.h"
#include "tests/support/OpenFileLimitGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

using testsupport::FuseMount;
using testsupport::LoopMount;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

void WriteAt(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string ReadAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const platform::UniqueFd& fd, const std::string& bytes) {
    ASSERT_EQ(write(fd.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

}  // namespace

// A power cut right after the flush keeps the file and its name; a file written beside it and not
// flushed is lost (the disk's journal commits only every five minutes here), which shows that the
// copy of the disk tells the two apart.
TEST(Flush, AFlushedFileAndFolderSurviveAPowerCut) {
    TempDir dir;
    LoopMount disk(dir, dir / "disk", "QB_FLUSH", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    fs::create_directories(disk.MountPoint() + "/set");
    const std::string kept = disk.MountPoint() + "/set/kept.bin";
    const std::string lost = disk.MountPoint() + "/set/lost.bin";
    WriteAt(kept, std::string(300000, 'k'));
    WriteAt(lost, std::string(300000, 'l'));
    ASSERT_TRUE(platform::FlushFile(kept).Ok());
    ASSERT_TRUE(platform::FlushFolder(disk.MountPoint() + "/set").Ok());
    ASSERT_TRUE(platform::FlushFolder(disk.MountPoint()).Ok());

    const auto cut = LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    EXPECT_EQ(ReadAt(cut->MountPoint() + "/set/kept.bin"), std::string(300000, 'k'));
    EXPECT_NE(ReadAt(cut->MountPoint() + "/set/lost.bin"), std::string(300000, 'l'));
}

// One flush of the file system after many files: files and folders made, renamed and written
// before it are all there after a power cut.
TEST(Flush, AFileSystemFlushKeepsEveryFileWrittenBeforeIt) {
    TempDir dir;
    LoopMount disk(dir, dir / "disk", "QB_SYNCFS", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    for (int i = 0; i < 20; ++i) {
        const std::string folder = disk.MountPoint() + "/set/f" + std::to_string(i % 4);
        fs::create_directories(folder);
        WriteAt(folder + "/tmp", std::string(50000 + i, static_cast<char>('a' + i)));
        fs::rename(folder + "/tmp", folder + "/file" + std::to_string(i));
    }
    ASSERT_TRUE(platform::FlushFileSystemOf(disk.MountPoint() + "/set/f1").Ok());

    const auto cut = LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ReadAt(cut->MountPoint() + "/set/f" + std::to_string(i % 4) + "/file" + std::to_string(i)),
                  std::string(50000 + i, static_cast<char>('a' + i)))
            << i;
    }
    EXPECT_FALSE(platform::FlushFileSystemOf(dir / "missing").Ok());
}

TEST(Flush, FailuresNameThePath) {
    TempDir dir;
    const platform::Status file = platform::FlushFile(dir / "missing");
    ASSERT_FALSE(file.Ok());
    EXPECT_NE(file.GetError().Text().find(dir / "missing"), std::string::npos);
    EXPECT_FALSE(platform::FlushFolder(dir / "missing").Ok());
    WriteAt(dir / "plain", "x");
    EXPECT_FALSE(platform::FlushFolder(dir / "plain").Ok());
    EXPECT_TRUE(platform::FlushFolder(dir.Path()).Ok());
}

// The names given in a folder are flushed with the last file named there: a file no longer there has
// nothing to flush, while one that cannot be opened for want of descriptors fails the flush (which
// was not made), told as that want.
TEST(Flush, NamesInAFolderFailWhereTheirLastFileFindsNoDescriptor) {
    TempDir dir;
    WriteAt(dir / "last", "x");
    const platform::UniqueFd folder(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(platform::FlushNamesIn(folder, dir / "last").Ok());
    EXPECT_TRUE(platform::FlushNamesIn(folder, dir / "gone").Ok());
    const testsupport::OpenFileLimitGuard low(64);
    ASSERT_TRUE(low.Ok());
    platform::Status flushed;
    {
        const testsupport::DescriptorsTaken taken(0);
        flushed = platform::FlushNamesIn(folder, dir / "last");
    }
    ASSERT_FALSE(flushed.Ok());
    EXPECT_EQ(flushed.GetError().SystemCode(), EMFILE);
    EXPECT_EQ(flushed.GetError().Path(), dir / "last");
}

// The flush of the file system files lie on, by its device, once their folder's path leads
// elsewhere (the folder moved away, the disk lazily unmounted while a person's shell still holds a
// file of it): a flush that says done leaves every file whole after a power cut, on btrfs too,
// whose files tell a device of their subvolume's rather than the one the mount table lists.
TEST(Flush, AFileSystemFlushByDeviceKeepsTheFilesWhereverTheirFolderWent) {
    struct DeviceCase {
        const char* name;
        const char* fsType;
        const char* options;
        bool subvolume;  // the folder made in a btrfs subvolume
        bool moved;      // the folder moved away on its disk before the flush
        bool lazily;     // the disk unmounted lazily (umount -l), a file of it still open
    };
    const DeviceCase cases[] = {
        {"ext4, left in place", "ext4", "commit=300,noauto_da_alloc", false, false, false},
        {"ext4, moved away", "ext4", "commit=300,noauto_da_alloc", false, true, false},
        {"ext4, lazily unmounted", "ext4", "commit=300,noauto_da_alloc", false, false, true},
        {"btrfs, left in place", "btrfs", "commit=300", false, false, false},
        {"btrfs, moved away", "btrfs", "commit=300", false, true, false},
        {"btrfs subvolume, moved away", "btrfs", "commit=300", true, true, false},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LoopMount disk(dir, dir / "disk", "QB_DEVICE", c.fsType, c.options);
        if (!disk.Skip().empty())
            GTEST_SKIP() << disk.Skip();
        std::string base = disk.MountPoint();
        if (c.subvolume) {
            ASSERT_EQ(testsupport::RunProgram({"btrfs", "subvolume", "create", base + "/sub"}), 0);
            base += "/sub";
        }
        fs::create_directories(base + "/set");
        sync();  // the folder is the disk's own; its files are not
        for (int i = 0; i < 6; ++i)
            WriteAt(base + "/set/file" + std::to_string(i), std::string(40000 + i, static_cast<char>('a' + i)));
        struct stat st {};
        ASSERT_EQ(stat((base + "/set").c_str(), &st), 0);
        platform::UniqueFd held;  // the person's shell's file on the disk
        std::string folder = base + "/set";
        if (c.moved)
            fs::rename(folder, base + "/set-moved");
        if (c.lazily) {
            held.Reset(open((folder + "/file0").c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_TRUE(held);
            ASSERT_EQ(umount2(disk.MountPoint().c_str(), MNT_DETACH), 0);
        }
        const platform::Status flushed = platform::FlushFileSystemOn(st.st_dev, folder);

        const auto cut = LoopMount::AfterPowerCut(disk, dir, dir / "cut");
        ASSERT_EQ(cut->Skip(), "");
        const std::string copied = cut->MountPoint() + (c.subvolume ? "/sub" : "") + (c.moved ? "/set-moved" : "/set");
        int torn = 0;
        for (int i = 0; i < 6; ++i)
            torn += ReadAt(copied + "/file" + std::to_string(i)) != std::string(40000 + i, static_cast<char>('a' + i));
        if (flushed.Ok()) {
            EXPECT_EQ(torn, 0) << "the flush said done";
        }
    }
}

// A folder's flush on a FUSE mirror (bindfs, which takes it for nothing) keeps the name just given
// there after a power cut, also in a folder of older files (a backup's earlier parts): the file
// flushed for the folder must be one whose flush takes the new name along. xfs lists a small folder
// in the order its names were given, so the older files come first; its log is written when asked.
TEST(Flush, AFolderFlushOnAFuseMirrorKeepsItsNewNameAmongOlderFiles) {
    for (const int older : {0, 3}) {
        SCOPED_TRACE(std::to_string(older) + " older files");
        TempDir dir;
        LoopMount disk(dir, dir / "disk", "QB_MIRRORED", "xfs");
        if (!disk.Skip().empty())
            GTEST_SKIP() << disk.Skip();
        fs::create_directories(disk.MountPoint() + "/parts");
        FuseMount mirror(disk.MountPoint(), dir / "mirror");
        if (!mirror.Skip().empty())
            GTEST_SKIP() << mirror.Skip();
        const std::string folder = mirror.MountPoint() + "/parts";
        for (int i = 0; i < older; ++i)
            WriteAt(folder + "/older" + std::to_string(i), "an earlier part");
        sync();
        WriteAt(folder + "/new.tmp", std::string(300000, 'n'));
        ASSERT_TRUE(platform::FlushFile(folder + "/new.tmp").Ok());
        fs::rename(folder + "/new.tmp", folder + "/new");
        ASSERT_TRUE(platform::FlushFolder(folder).Ok());

        const auto cut = LoopMount::AfterPowerCut(disk, dir, dir / "cut");
        ASSERT_EQ(cut->Skip(), "");
        EXPECT_EQ(ReadAt(cut->MountPoint() + "/parts/new"), std::string(300000, 'n')) << "the flush said done";
    }
}

// A written file whose close may go unchecked, and whose file system's flush (syncfs) reaches the
// disk, is only one on a file system known to do so: a disk file system, not what only looks like
// a file (proc) or has no file system to ask (a pipe), nor a FUSE mirror of a disk file system,
// which passes on a syncfs only where its server asks for it. (Network file systems, which report
// write-back failures at the close, are not among those known either.)
TEST(Flush, OnlyKnownDiskFileSystemsCloseWithoutAWordAndTakeSyncfsToTheDisk) {
    TempDir dir;
    const auto known = [](const platform::UniqueFd& fd) {
        const bool reaches = platform::SyncfsReachesTheDisk(fd);
        EXPECT_EQ(platform::CloseReportsNothing(fd), reaches);
        return reaches;
    };
    LoopMount disk(dir, dir / "disk", "QB_CLOSE", "ext4");
    if (disk.Skip().empty()) {
        WriteAt(disk.MountPoint() + "/file", "written");
        const platform::UniqueFd file(open((disk.MountPoint() + "/file").c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(known(file));
        FuseMount mirror(disk.MountPoint(), dir / "mirror");
        if (mirror.Skip().empty()) {
            const platform::UniqueFd mirrored(open((mirror.MountPoint() + "/file").c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_TRUE(mirrored);
            EXPECT_FALSE(known(mirrored));
        }
    }
    const platform::UniqueFd proc(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(known(proc));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const platform::UniqueFd reading(ends[0]);
    const platform::UniqueFd writing(ends[1]);
    EXPECT_FALSE(known(writing));
    EXPECT_FALSE(known(platform::UniqueFd()));
}

// What was written before a request is on the disk once Finish says so, without a flush of the
// file's own: after a power cut it is there, while a file written beside it and never flushed is
// not (the disk's journal commits only every five minutes here).
TEST(FlushBehind, WhatWasWrittenBeforeARequestSurvivesAPowerCut) {
    TempDir dir;
    LoopMount disk(dir, dir / "disk", "QB_BEHIND", "ext4", "commit=300");
    if (!disk.Skip().empty())
        GTEST_SKIP() << disk.Skip();
    fs::create_directories(disk.MountPoint() + "/set");
    const std::string behind = disk.MountPoint() + "/set/behind.bin";
    const std::string lost = disk.MountPoint() + "/set/lost.bin";
    const platform::UniqueFd file(open(behind.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file);
    {
        platform::FlushBehind flushing(file, behind);
        for (char part = 'a'; part < 'e'; ++part) {
            WriteAll(file, std::string(100000, part));
            flushing.Request();  // asked again while one may be under way
        }
        ASSERT_TRUE(flushing.Finish().Ok());
    }
    std::ofstream(lost, std::ios::binary) << std::string(300000, 'l');
    ASSERT_TRUE(platform::FlushFolder(disk.MountPoint() + "/set").Ok());
    ASSERT_TRUE(platform::FlushFolder(disk.MountPoint()).Ok());

    const auto cut = LoopMount::AfterPowerCut(disk, dir, dir / "cut");
    if (!cut->Skip().empty())
        GTEST_SKIP() << cut->Skip();
    const std::string kept = ReadAt(cut->MountPoint() + "/set/behind.bin");
    EXPECT_TRUE(kept == std::string(100000, 'a') + std::string(100000, 'b') + std::string(100000, 'c') +
                            std::string(100000, 'd'))
        << kept.size() << " bytes kept";
    EXPECT_TRUE(ReadAt(cut->MountPoint() + "/set/lost.bin") != std::string(300000, 'l'));
}

// A flush behind that fails is what Finish gives, named by the path (the write-back failure is
// reported to the open file once: only Finish can still tell it). Nothing asked, nothing fails; a
// request after Finish starts nothing.
TEST(FlushBehind, AFailedFlushIsWhatFinishGives) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const platform::UniqueFd reading(ends[0]);
    const platform::UniqueFd writing(ends[1]);  // a pipe has no disk to be flushed to

    platform::FlushBehind unasked(writing, "the pipe");
    EXPECT_TRUE(unasked.Finish().Ok());
    unasked.Request();
    EXPECT_TRUE(unasked.Finish().Ok());

    platform::FlushBehind asked(writing, "the pipe");
    asked.Request();
    const platform::Status failed = asked.Finish();
    ASSERT_FALSE(failed.Ok());
    EXPECT_NE(failed.GetError().Text().find("the pipe"), std::string::npos) << failed.GetError().Text();
    EXPECT_FALSE(asked.Finish().Ok());
}
