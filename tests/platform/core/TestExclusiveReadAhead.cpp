#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/ExclusiveReadAhead.h"
#include "tests/support/FileHolder.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string ReadToEnd(int fd) {
    std::string bytes;
    char buffer[8192];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

}  // namespace

// Outcomes come back in the order queued and say what the open test on the path itself says, slot
// after slot round the ring: each file's own head, size and mode, or the failure with its step. A
// taken file stays open and readable while more paths are queued, until the next Take. At most
// `depth` files are open at a time, and none once the object is gone.
TEST(ExclusiveReadAhead, OutcomesComeInOrderAsTheOpenTestGivesThem) {
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 150; ++i) {
        // sizes about the head the test reads; each file's bytes are its own
        const size_t size = static_cast<size_t>(i * 97) % (2 * kExclusiveReadHead);
        std::string content(size, static_cast<char>('a' + i % 26));
        content.replace(0, std::min(size, std::to_string(i).size()), std::to_string(i).substr(0, size));
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        paths.push_back(dir.WriteFile("f" + std::to_string(i), content));
#pragma GCC diagnostic pop
    }
    const std::string locked = dir.WriteFile("locked.txt", "held");
    testsupport::FileHolder holder(locked, true);
    ASSERT_TRUE(holder.Ready());
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const size_t at : {3, 40, 41, 90, 149})
        paths.insert(paths.begin() + static_cast<std::ptrdiff_t>(at), at % 2 ? dir / "missing" : locked);
    paths.insert(paths.begin() + 100, dir / "fifo");
    paths.insert(paths.begin() + 101, dir.Path());

    const size_t before = OpenDescriptors();
    for (const size_t depth : {1, 2, 7, 64}) {
        SCOPED_TRACE(depth);
        {
            ExclusiveReadAhead ahead(depth);
            size_t queued = 0;
            for (size_t taken = 0; taken < paths.size(); ++taken) {
                while (queued < paths.size() && ahead.HasRoom())
                    ahead.Queue(paths[queued++]);
                ASSERT_GT(ahead.Pending(), 0u);
                ExclusiveReadAhead::Tested& tested = ahead.Take();
                ASSERT_EQ(tested.path, paths[taken]);
                // the open test on the path now gives the same
                ExclusiveReadFile direct;
                ExclusiveReadStep step = ExclusiveReadStep::Open;
                const Status expected = OpenExclusiveRead(paths[taken], direct, &step);
                ASSERT_EQ(tested.status.Ok(), expected.Ok()) << paths[taken];
                EXPECT_EQ(tested.step, step) << paths[taken];
                if (!expected.Ok()) {
                    EXPECT_EQ(tested.status.GetError().Text(), expected.GetError().Text());
                    EXPECT_EQ(tested.status.GetError().SystemCode(), expected.GetError().SystemCode());
                    EXPECT_FALSE(tested.file.fd.IsOpen());
                    continue;
                }
                EXPECT_EQ(tested.file.Head(), direct.Head()) << paths[taken];
                EXPECT_EQ(tested.file.size, direct.size);
                EXPECT_EQ(tested.file.mode, direct.mode);
                EXPECT_EQ(tested.file.modificationTime, direct.modificationTime);
                while (queued < paths.size() && ahead.HasRoom())
                    ahead.Queue(paths[queued++]);
                EXPECT_EQ(ReadToEnd(tested.file.fd.Get()), ReadToEnd(direct.fd.Get())) << paths[taken];
                direct.fd.Reset();
                EXPECT_LE(OpenDescriptors(), before + depth + 2);  // the ring, the one taken and the direct test
            }
            EXPECT_EQ(ahead.Pending(), 0u);
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

// The object may go at any point: with outcomes not taken, with the helper in the middle of a ring of
// tests, or before anything was queued. Nothing stays open and nothing waits for ever.
TEST(ExclusiveReadAhead, GoingAwayClosesWhatWasNotTaken) {
    testsupport::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 64; ++i) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        paths.push_back(dir.WriteFile("f" + std::to_string(i), std::string(static_cast<size_t>(i) * 10, 'x')));
#pragma GCC diagnostic pop
    }
    const size_t before = OpenDescriptors();
    for (const size_t take : {0, 1, 5, 64}) {
        SCOPED_TRACE(take);
        {
            ExclusiveReadAhead ahead(paths.size());
            for (const std::string& path : paths)
                ahead.Queue(path);
            EXPECT_FALSE(ahead.HasRoom());
            for (size_t i = 0; i < take; ++i)
                EXPECT_TRUE(ahead.Take().status.Ok());
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
    { ExclusiveReadAhead unused; }
    EXPECT_EQ(OpenDescriptors(), before);
}
