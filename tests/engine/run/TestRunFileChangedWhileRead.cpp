// A file written to while the run reads it is never stored torn: read again, it is stored as it is
// once steady, and catalogued with the size and time of the bytes stored; one that changes on every
// read is left out with a warning naming it, and the run goes on. A file cut after the collect and
// before its read is catalogued at the size it was stored at, not the one the collect met.

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/zip/ArchiveObject.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/ProjectFileNames.h"
#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + (i * 13 + i / 4096) % 59);
    return bytes;
}

// Rewrites the file in place, as a database rewrites its file, and gives it the last write `time`.
void RewriteInPlace(const std::string& path, const std::string& bytes, time_t time) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

struct Catalogued {
    int64_t size = 0;
    int64_t time = 0;
    bool operator==(const Catalogued&) const = default;
};

std::map<std::string, Catalogued> Catalogue(const std::string& path) {
    std::map<std::string, Catalogued> entries;
    CBkProjectFileList list;
    EXPECT_TRUE(list.Load(path)) << path;
    for (const auto& folder : list.Folders)
        for (const CBkFileEntry& entry : folder->GetEntries())
            entries[std::string(entry.Folder) + std::string(entry.FileName)] = {entry.Size, entry.Time.Seconds()};
    return entries;
}

TEST(RunFileChangedWhileRead, AChangedFileIsReadAgainOrLeftOutNeverStoredTorn) {
    testsupport::TreeChangeHome home;
    const std::string tree = home.Tree();
    constexpr time_t kOld = 1700000000;
    constexpr time_t kNew = 1700000500;
    // larger than the files read whole ahead: written by the run's thread, in blocks on the workers
    const std::string large = Bytes(3 * 1024 * 1024 + 5, 'a');
    const std::string largeNew = Bytes(2 * 1024 * 1024 + 9, 'q');
    // made ahead on the workers
    const std::string small = Bytes(200 * 1024, 'c');
    const std::string cutBefore = Bytes(1024 * 1024, 'e');
    home.dir.WriteFile("tree/steady.txt", "steady");
    home.dir.WriteFile("tree/large-once.bin", large);
    home.dir.WriteFile("tree/small-once.bin", small);
    home.dir.WriteFile("tree/always.bin", small);
    home.dir.WriteFile("tree/cut.bin", cutBefore);
    for (const char* name : {"steady.txt", "large-once.bin", "small-once.bin", "always.bin", "cut.bin"}) {
        const timespec times[2] = {{kOld, 0}, {kOld, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (tree + "/" + name).c_str(), times, 0), 0);
    }
    // Cut to 1 KiB after the collect met it at 1 MiB, before the run reads it.
    home.starter.afterCollect = [&] {
        RewriteInPlace(tree + "/cut.bin", cutBefore.substr(0, 1024), kNew);
    };
    // Changed at the end of their first read (once), or of every read.
    std::atomic<int> alwaysReads{0};
    std::atomic<bool> largeChanged{false};
    std::atomic<bool> smallChanged{false};
    platform::ArchiveSetFileReadHook([&](const std::string& path) {
        if (path == tree + "/large-once.bin" && !largeChanged.exchange(true))
            RewriteInPlace(path, largeNew, kNew);
        if (path == tree + "/small-once.bin" && !smallChanged.exchange(true))
            RewriteInPlace(path, small + "grown", kNew);
        if (path == tree + "/always.bin")
            RewriteInPlace(path, Bytes(200 * 1024 + static_cast<size_t>(++alwaysReads), 'z'), kNew + alwaysReads);
    });
    const testsupport::TreeRunEnd end = home.Run();
    platform::ArchiveSetFileReadHook(nullptr);

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
    EXPECT_EQ(end.errors, 0) << home.Log();
    EXPECT_EQ(end.warnings, 1) << home.Log();
    EXPECT_TRUE(home.Logged("#W#PRJ#Docs#Left out [" + tree + "/always.bin]: changed while it was read, 3 times"))
        << home.Log();
    EXPECT_EQ(alwaysReads, 3);
    EXPECT_EQ(home.Archived(), (std::map<std::string, std::string>{{"steady.txt", "steady"},
                                                                   {"large-once.bin", largeNew},
                                                                   {"small-once.bin", small + "grown"},
                                                                   {"cut.bin", cutBefore.substr(0, 1024)}}));
    const std::map<std::string, Catalogued> catalogue = Catalogue(home.dir / ("Projects/Docs/" + std::string(projects::kCatalogueFileName)));
    EXPECT_EQ(catalogue.at("large-once.bin"), (Catalogued{static_cast<int64_t>(largeNew.size()), kNew}));
    EXPECT_EQ(catalogue.at("small-once.bin"), (Catalogued{static_cast<int64_t>(small.size() + 5), kNew}));
    EXPECT_EQ(catalogue.at("cut.bin"), (Catalogued{1024, kNew}));
    EXPECT_EQ(catalogue.at("steady.txt"), (Catalogued{6, kOld}));
    EXPECT_EQ(catalogue.count("always.bin"), 0u) << "not stored, so not catalogued";

    // The peers find the archive whole.
    for (const auto& item : fs::recursive_directory_iterator(home.config.BackupFolder)) {
        if (item.path().extension() != ".zip")
            continue;
        std::string output;
        EXPECT_EQ(testsupport::RunProgram({"unzip", "-tq", item.path().string()}, &output), 0) << output;
        EXPECT_EQ(testsupport::RunProgram({"7z", "t", item.path().string()}, &output), 0) << output;
    }
}

}  // namespace
