#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/core/HolderLock.h"
#include "platform/core/Host.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// A process that takes the lock, says so on a pipe, and waits to be killed.
pid_t StartHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        HolderLock lock(path);
        const char taken = lock.Take() == HolderLock::Outcome::Taken ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    const bool told = read(ready[0], &taken, 1) == 1;
    close(ready[0]);
    return told && taken == 'y' ? pid : -1;
}

}  // namespace

TEST(HolderLockTest, TheSecondTakerIsRefusedAndToldWhoHoldsIt) {
    testsupport::TempDir dir;
    const std::string path = dir / "home.lock";
    EXPECT_FALSE(HolderLock::HolderOf(path).Value().has_value()) << "no file: no holder";

    HolderLock first(path);
    ASSERT_EQ(first.Take(), HolderLock::Outcome::Taken) << first.GetError().Text();
    const Result<std::string> host = HostName();
    ASSERT_TRUE(host);

    HolderLock second(path);  // a lock of its own, even in the same process
    EXPECT_EQ(second.Take(), HolderLock::Outcome::Held);
    EXPECT_EQ(second.Holder().host, *host);
    EXPECT_EQ(second.Holder().pid, static_cast<uint32_t>(getpid()));
    const Result<std::optional<LockHolder>> probed = HolderLock::HolderOf(path);
    ASSERT_TRUE(probed && probed->has_value());
    EXPECT_EQ((*probed)->pid, static_cast<uint32_t>(getpid()));

    first.Release();
    EXPECT_FALSE(HolderLock::HolderOf(path).Value().has_value());
    EXPECT_EQ(second.Take(), HolderLock::Outcome::Taken);
    EXPECT_EQ(first.Take(), HolderLock::Outcome::Held);
}

// The lock is the kernel's: a holder killed without any clean-up leaves the file, not the lock.
TEST(HolderLockTest, AKilledHolderLeavesNoLockBehind) {
    testsupport::TempDir dir;
    const std::string path = dir / "home.lock";
    const pid_t holder = StartHolder(path);
    ASSERT_GT(holder, 0);

    HolderLock lock(path);
    EXPECT_EQ(lock.Take(), HolderLock::Outcome::Held);
    EXPECT_EQ(lock.Holder().pid, static_cast<uint32_t>(holder));

    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(lock.Take(), HolderLock::Outcome::Taken) << lock.GetError().Text();
    EXPECT_EQ(HolderLock::HolderOf(path).Value()->pid, static_cast<uint32_t>(getpid()));
}

// A lock file put there as a link is not followed (it could lock, and write into, another file).
TEST(HolderLockTest, ALinkInTheLockFilesPlaceIsRefused) {
    testsupport::TempDir dir;
    const std::string target = dir.WriteFile("other", "kept");
    ASSERT_EQ(symlink(target.c_str(), (dir / "home.lock").c_str()), 0);
    HolderLock lock(dir / "home.lock");
    EXPECT_EQ(lock.Take(), HolderLock::Outcome::Failed);
    EXPECT_NE(lock.GetError().Text().find(dir / "home.lock"), std::string::npos) << lock.GetError().Text();
    EXPECT_EQ(dir.ReadFile("other"), "kept");
}

// Nothing but a plain file can hold the lock: a folder, a dangling link (whose open would make the
// file where it leads) or a pipe at the name fails, for a lock reached by its path and through its
// folder alike, and nothing is made anywhere.
TEST(HolderLockTest, OnlyAPlainFileAtTheNameHoldsTheLock) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir((dir / "folder.lock").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling.lock").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.lock").c_str(), 0600), 0);
    const UniqueFd folder(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const std::string name : {"folder.lock", "dangling.lock", "pipe.lock"}) {
        HolderLock byPath(dir / name);
        EXPECT_EQ(byPath.Take(), HolderLock::Outcome::Failed) << name;
        HolderLock byFolder(folder, name, dir / name);
        EXPECT_EQ(byFolder.Take(), HolderLock::Outcome::Failed) << name;
        EXPECT_NE(byFolder.GetError().Text().find(dir / name), std::string::npos) << byFolder.GetError().Text();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

// A look at who holds the lock fails on anything but a plain file, and never waits: an open of a
// pipe for reading would wait for a writer that never comes.
TEST(HolderLockTest, ALookAtTheHolderRefusesAnythingButAPlainFileAtOnce) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir((dir / "folder.lock").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling.lock").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.lock").c_str(), 0600), 0);
    for (const std::string name : {"folder.lock", "dangling.lock", "pipe.lock"}) {
        std::future<Result<std::optional<LockHolder>>> look =
            std::async(std::launch::async, [&] { return HolderLock::HolderOf(dir / name); });
        if (look.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Let the look go (a writer opens the pipe), then fail.
            const UniqueFd writer(open((dir / name).c_str(), O_WRONLY | O_CLOEXEC));
            ADD_FAILURE() << name << ": the look at the holder waited";
        }
        const Result<std::optional<LockHolder>> holder = look.get();
        ASSERT_FALSE(holder) << name;
        EXPECT_NE(holder.GetError().Text().find(dir / name), std::string::npos) << holder.GetError().Text();
    }
}

// Reached through its folder's descriptor, the lock is the folder's even once another folder (or a
// link) stands at the folder's name.
TEST(HolderLockTest, ALockReachedThroughItsFolderStaysInThatFolder) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir((dir / "home").c_str(), 0700), 0);
    const UniqueFd folder(open((dir / "home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    ASSERT_EQ(rename((dir / "home").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "home").c_str()), 0);
    HolderLock lock(folder, "home.lock", dir / "home/home.lock");
    ASSERT_EQ(lock.Take(), HolderLock::Outcome::Taken) << lock.GetError().Text();
    EXPECT_TRUE(std::filesystem::exists(dir / "moved/home.lock"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
    EXPECT_TRUE(HolderLock::HolderOf(dir / "moved/home.lock").Value().has_value());
}
