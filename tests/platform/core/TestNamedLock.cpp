/*
 * Exercises a lock known by its name and backed by a file, between objects of one process and
 * between processes. The fixture points the runtime folder variable at a temporary folder, and a
 * forked child inherits that environment, so both sides reach the same file. The last test does
 * without the fixture, as it needs that variable empty.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/NamedLock.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Points the lock folder at a temporary folder for the test's lifetime.
class NamedLockTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;

private:
    // Must stay below m_dir: members are built in declaration order, and this one reads the
    // folder's path.
    testsupport::EnvGuard m_runtimeDir{"XDG_RUNTIME_DIR", m_dir.Path()};
};

}  // namespace

TEST_F(NamedLockTest, LockFileNamesAreSafeAndDistinct) {
    const std::string a = NamedLock::LockFilePathFor("/home/u/.local/share/QuentoBackup/backup.log");
    const std::string b = NamedLock::LockFilePathFor("/home/u/.local/share/QuentoBackup/config.log");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(m_dir.Path() + "/", 0), 0u) << a;
    EXPECT_EQ(a.find('/', m_dir.Path().size() + 1), std::string::npos) << "no folder parts from the name";
    // If '/' became "%2F" while '%' stayed as it is, both names would end as "a%2Fb" and share one
    // lock.
    EXPECT_NE(NamedLock::LockFilePathFor("a/b"), NamedLock::LockFilePathFor("a%2Fb")) << "escapes cannot collide";

    const std::string longA(400, 'x');
    std::string longB = longA;
    longB[0] = 'y';
    EXPECT_NE(NamedLock::LockFilePathFor(longA), NamedLock::LockFilePathFor(longB));
    // Folder, slash and file name together stay under the folder's length plus 255, so the file
    // name has at most 253 bytes, within the usual Linux limit of 255. A name of 400 must
    // therefore be shortened, yet still differ by its first letter.
    EXPECT_LT(NamedLock::LockFilePathFor(longA).size(), m_dir.Path().size() + 255);
}

TEST_F(NamedLockTest, TwoObjectsInOneProcessExcludeEachOther) {
    NamedLock first("QuentoBackupInstanceFr");
    NamedLock second("QuentoBackupInstanceFr");
    NamedLock other("SomethingElse");
    ASSERT_EQ(first.Lock(0), WaitResult::Signalled);
    // POSIX record locks belong to the process and would let this second object in, so exclusion
    // here needs more than those.
    EXPECT_EQ(second.Lock(30), WaitResult::TimedOut);
    EXPECT_EQ(other.Lock(0), WaitResult::Signalled);
    first.Unlock();
    EXPECT_EQ(second.Lock(0), WaitResult::Signalled);
}

// Asking whether a lock is held leaves nothing behind where there was nothing.
TEST_F(NamedLockTest, AProbeMakesNoLockFile) {
    const std::string path = NamedLock::LockFilePathFor("probed");
    EXPECT_FALSE(NamedLock::IsHeld("probed"));
    EXPECT_FALSE(NamedLock::IsHeld("probed"));
    struct stat st {};
    EXPECT_NE(lstat(path.c_str(), &st), 0) << path;
    {
        NamedLock holder("probed");
        ASSERT_EQ(holder.Lock(0), WaitResult::Signalled);
        EXPECT_TRUE(NamedLock::IsHeld("probed"));
    }
    EXPECT_FALSE(NamedLock::IsHeld("probed")) << "the holder's file, let go";
}

TEST_F(NamedLockTest, ALockHeldByAnotherProcessMakesUsWaitUntilItEnds) {
    // Two pipes fix the order: the child reports that it holds the lock, the parent tries and
    // times out, then its byte lets the child unlock.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedLock lock("shared/file.log");
        const char held = lock.Lock(5000) == WaitResult::Signalled ? '1' : '0';
        (void)!write(toParent[1], &held, 1);
        char go;
        (void)!read(toChild[0], &go, 1);  // hold the lock until the parent has tried
        lock.Unlock();
        // Leaves without running destructors or returning into the test framework, which would
        // otherwise carry on in the child as well.
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(toParent[0], &held, 1), 1);
    ASSERT_EQ(held, '1');

    NamedLock lock("shared/file.log");
    EXPECT_EQ(lock.Lock(50), WaitResult::TimedOut) << "the other process holds it";
    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    EXPECT_EQ(lock.Lock(5000), WaitResult::Signalled);

    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST_F(NamedLockTest, ALockDiesWithItsProcess) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static NamedLock lock("crashing holder");
        lock.Lock(1000);
        _exit(3);  // never unlocks
    }
    int status = 0;
    // Waiting first makes sure the child has ended, and with it its open descriptors, before the
    // lock is tried.
    waitpid(child, &status, 0);
    NamedLock lock("crashing holder");
    EXPECT_EQ(lock.Lock(1000), WaitResult::Signalled);
}

// Without a runtime folder the locks must not lie where another user can plant files.
TEST(NamedLockFolder, WithoutARuntimeFolderLocksGoIntoAFolderOnlyWeCanWrite) {
    testsupport::TempDir tmp;
    testsupport::EnvGuard env;
    env.Set("XDG_RUNTIME_DIR", "");
    env.Set("TMPDIR", tmp.Path());
    env.Set("QUENTOBACKUP_HOME", tmp / "home");

    const auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/')); };
    // lstat does not follow a link, so a link to a private folder fails too. The mask keeps the
    // group and other bits: 0700 leaves 0 and passes, 0777 leaves 077 and fails.
    const auto isPrivate = [](const std::string& folder) {
        struct stat st {};
        return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
               (st.st_mode & 077) == 0;
    };
    const std::string path = NamedLock::LockFilePathFor("backup.log");
    EXPECT_NE(folderOf(path), tmp.Path()) << "not straight in the shared temporary folder";
    EXPECT_TRUE(isPrivate(folderOf(path))) << path;

    // Someone else's folder of that name (here: one others may write) is not used.
    testsupport::TempDir tmp2;
    env.Set("TMPDIR", tmp2.Path());
    const std::string planted = tmp2 / ("QuentoBackup-locks-" + std::to_string(geteuid()));
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask (0777 under 022 gives 0755), so chmod sets the open bits.
    ASSERT_EQ(chmod(planted.c_str(), 0777), 0);
    const std::string other = NamedLock::LockFilePathFor("backup.log");
    EXPECT_NE(folderOf(other), planted);
    EXPECT_TRUE(isPrivate(folderOf(other))) << other;
    NamedLock lock("backup.log");
    EXPECT_EQ(lock.Lock(0), WaitResult::Signalled);
}
