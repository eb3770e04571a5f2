#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/Flush.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

using testsupport::LoopMount;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

void WriteAt(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string ReadAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

    // a write-back started on a file, and on what is no file (a pipe has no disk to go to)
    WriteAt(dir / "written", std::string(100000, 'w'));
    const platform::UniqueFd written(open((dir / "written").c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_TRUE(platform::StartWriteBack(written, 0, 100000, dir / "written").Ok());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const platform::UniqueFd reading(ends[0]);
    const platform::UniqueFd writing(ends[1]);
    const platform::Status piped = platform::StartWriteBack(writing, 0, 1, "the pipe");
    ASSERT_FALSE(piped.Ok());
    EXPECT_NE(piped.GetError().Text().find("the pipe"), std::string::npos) << piped.GetError().Text();
}

// A written file whose close may go unchecked is only one on a file system known to flush nothing
// at the close: a disk file system, not what only looks like a file (proc) or has no file system
// to ask (a pipe). (Network and FUSE file systems, which report write-back failures at the
// close, are not among those known.)
TEST(Flush, OnlyKnownDiskFileSystemsCloseWithoutAWord) {
    TempDir dir;
    LoopMount disk(dir, dir / "disk", "QB_CLOSE", "ext4");
    if (disk.Skip().empty()) {
        WriteAt(disk.MountPoint() + "/file", "written");
        const platform::UniqueFd file(open((disk.MountPoint() + "/file").c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(platform::CloseReportsNothing(file));
    }
    const platform::UniqueFd proc(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(platform::CloseReportsNothing(proc));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const platform::UniqueFd reading(ends[0]);
    const platform::UniqueFd writing(ends[1]);
    EXPECT_FALSE(platform::CloseReportsNothing(writing));
    EXPECT_FALSE(platform::CloseReportsNothing(platform::UniqueFd()));
}
