#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileSystem.h"
#include "platform/core/RootFolder.h"
#include "tests/support/FileHolder.h"
#include "tests/support/TempDir.h"

using namespace platform;

using testsupport::FileHolder;

TEST(ExclusiveOpen, AWriteLockOfAnotherProgramHoldsTheFile) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("doc.txt", "content");
    EXPECT_TRUE(TestExclusiveOpen(file).Ok());
    {
        FileHolder plainOpen(file, false);
        ASSERT_TRUE(plainOpen.Ready());
        EXPECT_TRUE(TestExclusiveOpen(file).Ok());
    }
    {
        FileHolder locked(file, true);
        ASSERT_TRUE(locked.Ready());
        const Status held = TestExclusiveOpen(file);
        EXPECT_EQ(held.GetError().SystemCode(), kHeldByAnother);
        EXPECT_EQ(held.GetError().Text(), "opening " + file + ": held open by another program");
    }
    EXPECT_TRUE(TestExclusiveOpen(file).Ok());
}

TEST(ExclusiveOpen, AFileThatCannotBeOpenedIsReported) {
    testsupport::TempDir dir;
    const Status missing = TestExclusiveOpen(dir / "missing");
    EXPECT_EQ(missing.GetError().SystemCode(), ENOENT);
    EXPECT_NE(missing.GetError().Text().find("missing"), std::string::npos);
    // A FIFO without a writer must not stall the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_TRUE(TestExclusiveOpen(dir / "fifo").Ok());
}

// The open, lock and regular-file tests and the read of the first bytes, on one open: each failure
// names its step and says what TestExclusiveOpen or a reader would say; a file that passes stays open
// at its first byte with what it was found to be, so that its reader neither opens nor reads it again.
TEST(ExclusiveOpen, ReadTestNamesTheStepThatFailedOrKeepsTheFileOpen) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("doc.txt", "content");
    const std::string empty = dir.WriteFile("empty.txt", "");
    std::string longer(kExclusiveReadHead + 10, 'x');
    longer[kExclusiveReadHead - 1] = 'L';
    const std::string large = dir.WriteFile("large.bin", longer);
    ASSERT_EQ(chmod(large.c_str(), 0640), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    FileHolder locked(dir.WriteFile("locked.txt", "held"), true);
    ASSERT_TRUE(locked.Ready());
    struct Case {
        std::string path;
        bool ok;
        ExclusiveReadStep step;
        int code;
        std::string text;  // the error's, or the head's bytes when it passes
    };
    const Case cases[] = {
        {large, true, ExclusiveReadStep::Read, 0, longer.substr(0, kExclusiveReadHead)},
        {file, true, ExclusiveReadStep::Read, 0, "content"},
        {dir / "missing", false, ExclusiveReadStep::Open, ENOENT, "opening " + dir / "missing" + ": No such file or directory"},
        {dir / "locked.txt", false, ExclusiveReadStep::Open, kHeldByAnother,
         "opening " + dir / "locked.txt" + ": held open by another program"},
        {dir / "fifo", false, ExclusiveReadStep::Open, 0, "reading " + dir / "fifo" + ": not a regular file"},
        {dir.Path(), false, ExclusiveReadStep::Open, 0, "reading " + dir.Path() + ": not a regular file"},
        {empty, true, ExclusiveReadStep::Read, 0, ""},
        // a regular file whose first page is never mapped
        {"/proc/self/mem", false, ExclusiveReadStep::Read, EIO, "reading /proc/self/mem: " + std::string(strerror(EIO))},
    };
    // one for all, in an order where what one file left would show in the next
    ExclusiveReadFile opened;
    for (const Case& c : cases) {
        ExclusiveReadStep step = ExclusiveReadStep::Open;
        const Status result = OpenExclusiveRead(c.path, opened, &step);
        ASSERT_EQ(result.Ok(), c.ok) << c.path;
        EXPECT_EQ(step, c.step) << c.path;
        if (!c.ok) {
            EXPECT_EQ(result.GetError().SystemCode(), c.code) << c.path;
            EXPECT_EQ(result.GetError().Text(), c.text);
            EXPECT_FALSE(opened.fd.IsOpen()) << c.path;
            continue;
        }
        struct stat info {};
        ASSERT_EQ(stat(c.path.c_str(), &info), 0);
        EXPECT_EQ(opened.Head(), c.text) << c.path;
        EXPECT_EQ(opened.size, static_cast<uint64_t>(info.st_size)) << c.path;
        EXPECT_EQ(opened.mode, static_cast<uint32_t>(info.st_mode)) << c.path;
        EXPECT_EQ(opened.modificationTime, info.st_mtime) << c.path;
        ASSERT_TRUE(opened.fd.IsOpen()) << c.path;
        EXPECT_EQ(lseek(opened.fd.Get(), 0, SEEK_CUR), 0) << c.path;
    }
}

// The open that stores a file follows a link only as the kernel's protected_symlinks would: a link
// of another user to a file that user does not own is refused, whatever happened since the scan.
TEST(ExclusiveOpen, ALinkOfAnotherUserIsFollowedOnlyToThatUsersOwnFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link another owner needs root";
    constexpr uid_t kOther = 65534;
    testsupport::TempDir dir;
    const std::string secret = dir.WriteFile("secret", "root's own");
    const std::string theirs = dir.WriteFile("theirs", "the other user's");
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    struct Case {
        const char* link;
        const std::string& target;
        bool otherOwner;
        bool followed;
    };
    for (const Case& c : {Case{"planted", secret, true, false}, Case{"own-file", theirs, true, true},
                          Case{"mine", secret, false, true}}) {
        const std::string link = dir / c.link;
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        if (c.otherOwner) {
            ASSERT_EQ(lchown(link.c_str(), kOther, kOther), 0);
        }
        platform::ExclusiveReadFile file;
        platform::ExclusiveReadStep step;
        const platform::Status opened = platform::OpenExclusiveRead(link, file, &step);
        EXPECT_EQ(opened.Ok(), c.followed) << c.link << ": " << opened.GetError().Text();
        EXPECT_EQ(platform::TestExclusiveOpen(link).Ok(), c.followed) << c.link;
        if (!c.followed) {
            EXPECT_EQ(opened.GetError().Text(),
                      "opening " + link + ": " + platform::EnglishWords(platform::ErrorReason::LinkNotFollowed));
        }
        // by its name in its folder, the same
        auto folder = std::make_shared<platform::OpenedFolder>();
        folder->fd = platform::RootFolder::Open(dir.Path())->OpenFolder("").Value();
        const platform::Status inFolder =
            platform::OpenExclusiveRead(platform::FileInFolder{folder, c.link}, link, file, &step);
        EXPECT_EQ(inFolder.GetError(), opened.GetError()) << c.link;
    }
}

// A file opened by its name in a folder opened before is the one in that folder, whatever stands at
// the folder's path since; a folder that could not be opened fails the open of each of its files with
// its own reason, on the file's path.
TEST(ExclusiveOpen, AFileInAnOpenedFolderIsReadFromThatFolder) {
    testsupport::TempDir dir;
    const std::string mine = dir.WriteFile("tree/sub/doc.txt", "mine");
    dir.WriteFile("outside/doc.txt", "outside");
    Result<RootFolder> root = RootFolder::Open(dir / "tree");
    ASSERT_TRUE(root.Ok());
    auto folder = std::make_shared<OpenedFolder>();
    folder->fd = root->OpenFolder("sub").Value();
    ASSERT_EQ(std::rename((dir / "tree/sub").c_str(), (dir / "tree/moved").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/sub").c_str()), 0);

    ExclusiveReadFile file;
    ExclusiveReadStep step;
    ASSERT_TRUE(OpenExclusiveRead(FileInFolder{folder, "doc.txt"}, mine, file, &step).Ok());
    EXPECT_EQ(file.Head(), "mine");
    struct stat moved {};
    ASSERT_EQ(stat((dir / "tree/moved/doc.txt").c_str(), &moved), 0);
    EXPECT_EQ(file.identity, (FileIdentity{static_cast<uint64_t>(moved.st_dev), static_cast<uint64_t>(moved.st_ino)}));

    const Result<UniqueFd> again = root->OpenFolder("sub");
    ASSERT_FALSE(again.Ok());
    EXPECT_TRUE(IsLinkInPlaceOfFolder(again.GetError())) << again.GetError().Text();
    auto refused = std::make_shared<OpenedFolder>();
    refused->failure = again.GetError();
    const Status failed = OpenExclusiveRead(FileInFolder{refused, "doc.txt"}, mine, file, &step);
    EXPECT_EQ(failed.GetError().Text(),
              "opening " + mine + ": " + platform::EnglishWords(platform::ErrorReason::LinkInPlaceOfFolder));
    EXPECT_TRUE(IsLinkInPlaceOfFolder(failed.GetError()));
    EXPECT_FALSE(file.fd.IsOpen());
}
