// A file written to while it is read for an entry, whichever way the file was read (on the writing
// thread, in blocks on the workers, or made ahead on a worker). Read up to the size its open saw,
// a file that only grew is stored as it was then, a version it had, and the add says so. One cut
// or rewritten at the same size throws fileChanged once the read met its end; taken back with
// ArchiveCloseNewEntry, the entry leaves nothing: the archive stays whole for the peers, and the
// file added again once it is steady is stored as it is then. A last read that is to be taken as
// read stores what it read and says how the file changed.

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZipTestSupport.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/zip/ArchiveAddAhead.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;

namespace {

std::string ChangingBytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + (i * 7 + i / 1024) % 61);
    return bytes;
}

// What a change does to the file at the end of its read, and how the add tells it.
struct Change {
    const char* name;
    void (*apply)(const std::string& path);
    ReadChange change;
};

void Rewrite(const std::string& path, const std::string& bytes) {
    // in place, as a database or a mailbox is rewritten: the same file, another content
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The times a change gives, apart from each other: the system's clock ticks coarser than a read.
void NextWriteTime(const std::string& path) {
    static std::atomic<time_t> time{1600000000};
    const time_t t = ++time;
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const Change kChanges[] = {
    {"Grown",
     [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "more", 4), 4);
         ::close(fd);
     },
     ReadChange::Grown},
    {"CutToHalf",
     [](const std::string& path) {
         ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(ReadBytes(path).size() / 2)), 0);
         NextWriteTime(path);
     },
     ReadChange::Cut},
    {"SameSizeOtherBytes",
     [](const std::string& path) {
         std::string bytes = ReadBytes(path);
         bytes[bytes.size() / 2] ^= 0x55;
         Rewrite(path, bytes);
         NextWriteTime(path);
     },
     ReadChange::Rewritten},
};

// The read hook for the test's span: `changes` changes of the file named `path`, then none.
class ChangeWhenRead {
public:
    ChangeWhenRead(const std::string& path, const Change& change, int changes) : m_left(changes) {
        ArchiveSetFileReadHook([this, path, apply = change.apply](const std::string& read) {
            if (read == path && m_left.fetch_sub(1) > 0)
                apply(path);
        });
    }
    ~ChangeWhenRead() { ArchiveSetFileReadHook(nullptr); }

private:
    std::atomic<int> m_left;
};

// How the file is read: on one thread, in blocks on the workers, or made ahead on a worker.
struct ReadPath {
    const char* name;
    unsigned threads;
    size_t size;
    bool ahead;
};
const ReadPath kReadPaths[] = {
    {"OneThread", 1, 3 * 1024 * 1024 + 17, false},
    {"Blocks", 4, 3 * 1024 * 1024 + 17, false},
    {"MadeAhead", 4, 300 * 1024, true},
};

// Adds the file as the engine does with the given read path; the cause it throws, 0 when none.
// What the add read goes to `added`.
int Add(ArchiveObject& archive, const ReadPath& read, const std::string& path, const std::string& name,
        std::optional<FileVersionRead>* added = nullptr) {
    ArchiveAddInfo info;
    info.sourcePath = path;
    info.nameInArchive = name;
    std::optional<FileVersionRead> ignored;
    std::optional<FileVersionRead>& outcome = added ? *added : ignored;
    return CauseOf([&] {
        if (!read.ahead) {
            outcome = archive.ArchiveAddFileWithInfo(info);
            return;
        }
        std::unique_ptr<ArchiveAddAhead> ahead = ArchiveAddAhead::For(archive);
        ASSERT_NE(ahead, nullptr);
        ahead->Queue(info);
        ArchiveAddAhead::File& made = ahead->Take();
        ASSERT_TRUE(made.tested.status);
        ASSERT_NE(made.prepared, nullptr) << "made ahead on a worker";
        info.prepared = made.prepared.get();
        outcome = archive.ArchiveAddFileWithInfo(info);
    });
}

class ArchiveFileChanged : public ::testing::TestWithParam<std::tuple<ReadPath, Change>> {};

TEST_P(ArchiveFileChanged, GrownIsStoredAsOpenedOtherChangesAreRefusedAndReadAgainOnceSteady) {
    const auto& [read, change] = GetParam();
    testsupport::TempDir dir;
    const std::string before = dir.WriteFile("before.txt", "a steady file");
    const std::string opened = ChangingBytes(read.size, 'a');
    const std::string file = dir.WriteFile("moving.bin", opened);
    const std::string zip = dir / "out.zip";
    ArchiveObject archive;
    archive.ArchiveSetWorkerThreads(read.threads);
    ASSERT_TRUE(archive.ArchiveOpen(zip, ArchiveOpenMode::create));
    ASSERT_TRUE(archive.ArchiveAddFile(before, "before.txt"));
    std::string stored;
    {
        ChangeWhenRead changing(file, change, 1);
        std::optional<FileVersionRead> added;
        if (change.change == ReadChange::Grown) {
            EXPECT_EQ(Add(archive, read, file, "moving.bin", &added), 0);
            ASSERT_TRUE(added.has_value());
            EXPECT_EQ(added->change, ReadChange::Grown);
            EXPECT_EQ(added->bytesRead, read.size);
            stored = opened;
        } else {
            EXPECT_EQ(Add(archive, read, file, "moving.bin"), CZipException::fileChanged);
            EXPECT_TRUE(archive.ArchiveCloseNewEntry(true)) << archive.GetError().Text();
            EXPECT_EQ(archive.ArchiveGetEntryCount(), 1u);
            // read again, steady now: stored as it is
            EXPECT_EQ(Add(archive, read, file, "moving.bin", &added), 0);
            ASSERT_TRUE(added.has_value());
            EXPECT_EQ(added->change, ReadChange::None);
            stored = ReadBytes(file);
        }
    }
    ASSERT_TRUE(archive.ArchiveAddFile(before, "after.txt"));
    archive.ArchiveClose();

    std::string output;
    EXPECT_EQ(ziptest::RunProgram({"unzip", "-tq", zip}, &output), 0) << output;
    EXPECT_EQ(ziptest::RunProgram({"7z", "t", zip}, &output), 0) << output;
    const std::string out = dir / "x";
    ASSERT_EQ(PythonTestAndExtract(zip, out, "", &output), 0) << output;
    EXPECT_EQ(ReadTree(out), (Tree{{"before.txt", "a steady file"}, {"moving.bin", stored}, {"after.txt", "a steady file"}}));
}

// A file that changes on every read: a grown one is stored at once, as its open saw it; one cut or
// rewritten is refused until the read that is to be taken as read (on the writing thread, as a
// run reads again), which stores what it read and tells how the file changed.
TEST_P(ArchiveFileChanged, AFileThatChangesOnEveryReadIsStoredAsItsLastReadReadIt) {
    const auto& [read, change] = GetParam();
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("moving.bin", ChangingBytes(read.size, 'k'));
    const std::string zip = dir / "out.zip";
    ArchiveObject archive;
    archive.ArchiveSetWorkerThreads(read.threads);
    ASSERT_TRUE(archive.ArchiveOpen(zip, ArchiveOpenMode::create));
    ChangeWhenRead changing(file, change, 1000);
    std::string lastRead = ReadBytes(file);
    std::optional<FileVersionRead> added;
    if (change.change != ReadChange::Grown) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Add(archive, read, file, "moving.bin"), CZipException::fileChanged);
            EXPECT_TRUE(archive.ArchiveCloseNewEntry(true)) << archive.GetError().Text();
            lastRead = ReadBytes(file);
        }
        ArchiveAddInfo info;
        info.sourcePath = file;
        info.nameInArchive = "moving.bin";
        info.takeChangedAsRead = true;
        EXPECT_EQ(CauseOf([&] { added = archive.ArchiveAddFileWithInfo(info); }), 0);
    } else {
        EXPECT_EQ(Add(archive, read, file, "moving.bin", &added), 0);
    }
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->change, change.change);
    EXPECT_EQ(added->IsOneVersion(), change.change == ReadChange::Grown);
    ASSERT_TRUE(archive.ArchiveAddFile(dir.WriteFile("other.txt", "other"), "other.txt"));
    archive.ArchiveClose();
    std::string output;
    EXPECT_EQ(ziptest::RunProgram({"unzip", "-tq", zip}, &output), 0) << output;
    EXPECT_EQ(ziptest::RunProgram({"7z", "t", zip}, &output), 0) << output;
    const std::string out = dir / "x";
    ASSERT_EQ(PythonTestAndExtract(zip, out, "", &output), 0) << output;
    EXPECT_EQ(ReadTree(out), (Tree{{"moving.bin", lastRead}, {"other.txt", "other"}}));
}

INSTANTIATE_TEST_SUITE_P(ReadPathsAndChanges, ArchiveFileChanged,
                         ::testing::Combine(::testing::ValuesIn(kReadPaths), ::testing::ValuesIn(kChanges)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
