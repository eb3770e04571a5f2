// One version of a file read: up to the size its open saw, never further, and the look at its end
// tells how the file changed meanwhile. A table of what may happen to a file between its open and
// the end of its read (a log grows, a database is cut or rewritten in place, a save puts a new file
// in its place, the file is deleted), each on a real file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileVersionRead.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/TempDir.h"

namespace {

using platform::ReadChange;

// The file's last write, set apart from any time a write could give it within the test (the
// system's clock ticks coarser than the writes).
constexpr time_t kWritten = 1600000000;
constexpr time_t kRewritten = 1600000100;

void SetWriteTime(int fd, time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
}

struct Case {
    const char* name;
    // What happens to the file (`path`, open for writing as `fd`) after its open, once `readFirst`
    // bytes of it were read.
    void (*change)(const std::string& path, int fd);
    size_t readFirst;
    ReadChange expected;
    bool oneVersion;
    size_t bytesRead;  // of the 8192 the open saw
};

const std::string kOld(8192, 'o');

const Case kCases[] = {
    {"Steady", [](const std::string&, int) {}, 4096, ReadChange::None, true, 8192},
    {"Grown",
     [](const std::string&, int fd) { ASSERT_EQ(::pwrite(fd, "appended line\n", 14, 8192), 14); },
     4096, ReadChange::Grown, true, 8192},
    {"Cut", [](const std::string&, int fd) { ASSERT_EQ(::ftruncate(fd, 1024), 0); }, 512, ReadChange::Cut, false, 1024},
    {"CutAfterItsEndWasRead", [](const std::string&, int fd) { ASSERT_EQ(::ftruncate(fd, 1024), 0); }, 8192,
     ReadChange::Cut, false, 8192},
    {"RewrittenAtTheSameSize",
     [](const std::string&, int fd) {
         ASSERT_EQ(::pwrite(fd, "new page", 8, 100), 8);
         SetWriteTime(fd, kRewritten);
     },
     4096, ReadChange::Rewritten, false, 8192},
    {"Replaced",
     [](const std::string& path, int) {
         const std::string fresh = path + ".new";
         const int other = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(other, 0);
         ASSERT_EQ(::write(other, "saved anew", 10), 10);
         ::close(other);
         ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
     },
     4096, ReadChange::Replaced, true, 8192},
    {"Deleted", [](const std::string& path, int) { ASSERT_EQ(::unlink(path.c_str()), 0); }, 4096, ReadChange::Deleted,
     true, 8192},
};

class FileVersionReadTable : public ::testing::TestWithParam<Case> {};

TEST_P(FileVersionReadTable, TellsWhatWasReadAndHowTheFileChanged) {
    const Case& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("file.bin", kOld);
    platform::UniqueFd writer(::open(path.c_str(), O_WRONLY));
    ASSERT_TRUE(writer);
    SetWriteTime(writer.Get(), kWritten);
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(fd);
    platform::FileVersion opened;
    ASSERT_TRUE(platform::ReadFileVersion(fd.Get(), opened));

    platform::FileVersionReader reader(fd.Get(), path, opened, {}, false);
    std::string read;
    uint8_t buffer[1000];
    bool changed = false;
    for (;;) {
        if (!changed && read.size() >= c.readFirst) {
            c.change(path, writer.Get());
            changed = true;
        }
        const platform::Result<size_t> n = reader.Read(buffer, sizeof buffer);
        ASSERT_TRUE(n) << n.GetError().Text();
        if (*n == 0)
            break;
        read.append(reinterpret_cast<const char*>(buffer), *n);
    }
    if (!changed)
        c.change(path, writer.Get());
    const platform::Result<platform::FileVersionRead> end = reader.End();
    ASSERT_TRUE(end) << end.GetError().Text();
    EXPECT_EQ(end->change, c.expected) << platform::ReadChangeName(end->change);
    EXPECT_EQ(end->IsOneVersion(), c.oneVersion);
    EXPECT_EQ(end->bytesRead, c.bytesRead);
    EXPECT_EQ(read.size(), c.bytesRead);
    EXPECT_EQ(end->opened.size, 8192u);
    // never a byte past the size its open saw, and each change came after the bytes it touches were read
    EXPECT_EQ(read, kOld.substr(0, c.bytesRead));
}

INSTANTIATE_TEST_SUITE_P(Changes, FileVersionReadTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A head read ahead that met bytes the file took on after its open is cut to the size the open saw;
// a head that reached the file's end then is the whole file, not read again.
TEST(FileVersionRead, AHeadReadAfterTheOpenGivesOnlyTheVersionItsOpenSaw) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("log.txt", "first line\n");
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(fd);
    platform::FileVersion opened;
    ASSERT_TRUE(platform::ReadFileVersion(fd.Get(), opened));
    const std::string head = "first line\nsecond line\n";  // read once the file had grown
    {
        FILE* log = std::fopen(path.c_str(), "a");
        ASSERT_NE(log, nullptr);
        std::fputs("second line\n", log);
        std::fclose(log);
    }
    platform::FileVersionReader reader(fd.Get(), path, opened, head, true);
    uint8_t buffer[64];
    const platform::Result<size_t> n = reader.Read(buffer, sizeof buffer);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), *n), "first line\n");
    EXPECT_EQ(*reader.Read(buffer, sizeof buffer), 0u);
    const platform::Result<platform::FileVersionRead> end = reader.End();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->change, ReadChange::Grown);
    EXPECT_TRUE(end->IsOneVersion());
}

}  // namespace
