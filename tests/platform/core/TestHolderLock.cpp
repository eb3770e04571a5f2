#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
