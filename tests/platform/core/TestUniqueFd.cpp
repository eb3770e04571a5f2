/*
 * Exercises descriptor ownership and file access on real descriptors and files. The ownership test
 * asks the kernel whether a number is still open, so it notices a descriptor closed too early as
 * well as one left open. The file tests each work in their own temporary folder, and the last
 * replaces and removes the path under an open File to tell the two apart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/File.h"
#include "platform/core/FileUtil.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// F_GETFD only reads the descriptor's flags, so asking changes nothing. The answer is about the
// number: once closed, it can be given to the next open.
bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(UniqueFd, ClosesOnceWhereverItEndsUp) {
    const int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(second.Get(), raw);
        UniqueFd third;
        third = std::move(second);
        EXPECT_TRUE(IsOpenDescriptor(raw));
    }
    // Must come before the next open, which may get this same number back.
    EXPECT_FALSE(IsOpenDescriptor(raw));

    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    UniqueFd held(other);
    EXPECT_EQ(held.Release(), other);
    EXPECT_TRUE(IsOpenDescriptor(other)) << "a released descriptor stays open";
    // After Release the holder owns nothing, so it has to take the descriptor back for Close to
    // end it.
    held.Reset(other);
    EXPECT_TRUE(held.Close());
    EXPECT_FALSE(IsOpenDescriptor(other));
    EXPECT_TRUE(held.Close()) << "closing nothing is no failure";
}

TEST(File, ReadsAndWritesInPlaceAndSaysWhyItFailed) {
    testsupport::TempDir dir;
    File file;
    ASSERT_TRUE(file.OpenReadWrite(dir / "log.txt")) << file.GetError().Text();
    ASSERT_TRUE(file.WriteAt(0, "hello world"));
    // Overwrites bytes 6 to 10 of 11, so the length stays 11.
    ASSERT_TRUE(file.WriteAt(6, "there"));
    EXPECT_EQ(file.Length(), 11);
    char buffer[32] = {};
    // Asks for 32 bytes but only 11 - 6 = 5 remain; the zeroed buffer ends the string compared
    // next.
    EXPECT_EQ(file.ReadAt(6, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "there");
    ASSERT_TRUE(file.SetLength(5));
    std::string all;
    ASSERT_TRUE(file.ReadAll(all));
    EXPECT_EQ(all, "hello");
    EXPECT_TRUE(file.Sync());

    File again;
    ASSERT_TRUE(again.OpenReadWrite(dir / "log.txt"));
    EXPECT_EQ(again.Length(), 5) << "an existing file is opened whole, never truncated";
    File reader;
    ASSERT_TRUE(reader.OpenReadOnly(dir / "log.txt"));
    EXPECT_FALSE(reader.WriteAt(0, "x"));
    EXPECT_EQ(reader.GetError().SystemCode(), EBADF);
    EXPECT_EQ(reader.GetError().Action(), "writing");

    File missing;
    EXPECT_FALSE(missing.OpenReadOnly(dir / "missing"));
    EXPECT_EQ(missing.GetError().Text(), "opening " + dir / "missing" + ": No such file or directory");
    EXPECT_EQ(missing.Length(), -1);
}

TEST(File, CreateIfMissingMakesAFileWithTheGivenMode) {
    testsupport::TempDir dir;
    File file;
    ASSERT_TRUE(file.Open(dir / "Pwd.dat", File::Access::ReadOnly, File::Create::IfMissing, 0600));
    // Starts non-empty to show that reading an empty file clears the old text.
    std::string content = "old";
    EXPECT_TRUE(file.ReadAll(content));
    EXPECT_EQ(content, "");
    EXPECT_EQ(QueryPath(dir / "Pwd.dat")->mode & 07777, 0600u);
}

// A reader learns that the writer cut the log by renaming a shorter copy over it.
TEST(File, NamesThisFileUntilThePathIsReplacedOrRemoved) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "old\n").Ok());
    File reader;
    ASSERT_TRUE(reader.OpenReadOnly(path));
    EXPECT_TRUE(reader.NamesThisFile(path));
    EXPECT_FALSE(reader.NamesThisFile(dir / "other.log"));
    ASSERT_TRUE(platform::WriteFileAtomic(path, "new\n").Ok());
    // The rename gave the path a new file, while the reader still holds the old one.
    EXPECT_FALSE(reader.NamesThisFile(path));
    ASSERT_TRUE(reader.OpenReadOnly(path));
    EXPECT_TRUE(reader.NamesThisFile(path));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_FALSE(reader.NamesThisFile(path));
    EXPECT_FALSE(File().NamesThisFile(path));
}
