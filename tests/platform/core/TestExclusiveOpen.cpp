#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/ExclusiveOpen.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Another process that holds the file open, with a write lock or without one, until it is told to go.
class Holder {
public:
    Holder(const std::string& path, bool writeLock) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || (writeLock && fcntl(fd, F_SETLK, &lock) != 0))
                _exit(1);
            char c = 'r';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char c = 0;
        m_ready = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~Holder() {
        if (m_child <= 0)
            return;
        close(m_release);
        int status = 0;
        waitpid(m_child, &status, 0);
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_ready = false;
};

}  // namespace

TEST(ExclusiveOpen, AWriteLockOfAnotherProgramHoldsTheFile) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("doc.txt", "content");
    EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
    {
        Holder plainOpen(file, false);
        ASSERT_TRUE(plainOpen.Ready());
        EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
    }
    {
        Holder locked(file, true);
        ASSERT_TRUE(locked.Ready());
        std::string error;
        EXPECT_EQ(TestExclusiveOpen(file, &error), ExclusiveOpenResult::Held);
        EXPECT_NE(error.find(file), std::string::npos);
    }
    EXPECT_EQ(TestExclusiveOpen(file), ExclusiveOpenResult::Free);
}

TEST(ExclusiveOpen, AFileThatCannotBeOpenedIsReported) {
    testsupport::TempDir dir;
    std::string error;
    EXPECT_EQ(TestExclusiveOpen(dir / "missing", &error), ExclusiveOpenResult::CannotOpen);
    EXPECT_NE(error.find("missing"), std::string::npos);
    // A FIFO without a writer must not stall the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(TestExclusiveOpen(dir / "fifo"), ExclusiveOpenResult::Free);
}
