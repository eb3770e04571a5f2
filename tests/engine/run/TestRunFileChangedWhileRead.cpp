// A file written to while the run reads it is never stored torn and never left out for changing. Read
// up to the size its open saw: one that only grew is stored as it was then, a version it had, named
// in a note line; one rewritten is read again and stored as it is once steady, catalogued with the
// size and time of the bytes stored; one cut or rewritten on every read is stored as its last read
// read it, with a warning naming it, and catalogued with a time that makes the next run store it
// again. A file cut during the run (after the collect met it, or during a read and then read again)
// is stored as it was read, named in a warning (it may hold less than one whole version), and
// catalogued at the size stored with a time that makes the next run store it again: a file being
// written anew may be read between its cut and its last write, and grow while it is read; so may a
// file written since the collect met it, no shorter, that grows while it is read (a log appended to
// then too is told the same way: nothing tells the two apart). A file saved by rename while it is
// read is stored as it was read, one whole version, named in a note line, and the next run stores
// the new one.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/zip/ArchiveObject.h"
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

using Catalogued = testsupport::CataloguedFile;
constexpr auto Catalogue = testsupport::CataloguedFiles;

TEST(RunFileChangedWhileRead, AChangedFileIsReadAgainOrStoredAsReadNeverTornNorLeftOut) {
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
    // written anew in place: cut, then its first part written, before the run opens it; the rest
    // written while it is read (too large to be read ahead, which would read it again whole)
    const std::string rewritten = Bytes(8 * 1024 * 1024, 'r');
    constexpr size_t kRewrittenFirst = 4 * 1024 * 1024;
    home.dir.WriteFile("tree/steady.txt", "steady");
    home.dir.WriteFile("tree/large-once.bin", large);
    home.dir.WriteFile("tree/small-once.bin", small);
    home.dir.WriteFile("tree/always.bin", small);
    home.dir.WriteFile("tree/cut.bin", cutBefore);
    home.dir.WriteFile("tree/saved-during.bin", small);
    home.dir.WriteFile("tree/rewriting.bin", rewritten);
    const std::string savedNew = Bytes(1000, 's');
    for (const char* name :
         {"steady.txt", "large-once.bin", "small-once.bin", "always.bin", "cut.bin", "saved-during.bin", "rewriting.bin"}) {
        const timespec times[2] = {{kOld, 0}, {kOld, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (tree + "/" + name).c_str(), times, 0), 0);
    }
    std::atomic<bool> rewritingCut{false};
    // Cut to 1 KiB after the collect met it at 1 MiB, before the run reads it.
    home.starter.afterCollect = [&] {
        RewriteInPlace(tree + "/cut.bin", cutBefore.substr(0, 1024), kNew);
        if (!rewritingCut.exchange(true))
            RewriteInPlace(tree + "/rewriting.bin", rewritten.substr(0, kRewrittenFirst), kNew);
    };
    // Changed at the end of their first read (once), or of every read.
    std::atomic<int> alwaysReads{0};
    std::atomic<bool> largeChanged{false};
    std::atomic<bool> smallChanged{false};
    std::atomic<bool> savedDuring{false};
    std::atomic<bool> rewritingDone{false};
    platform::ArchiveSetFileReadHook([&](const std::string& path) {
        if (path == tree + "/large-once.bin" && !largeChanged.exchange(true))
            RewriteInPlace(path, largeNew, kNew);
        if (path == tree + "/small-once.bin" && !smallChanged.exchange(true))
            RewriteInPlace(path, small + "grown", kNew);
        if (path == tree + "/saved-during.bin" && !savedDuring.exchange(true)) {
            RewriteInPlace(home.dir.WriteFile("saved-during.new", savedNew), savedNew, kNew);
            ASSERT_EQ(std::rename((home.dir / "saved-during.new").c_str(), path.c_str()), 0);
        }
        if (path == tree + "/rewriting.bin" && !rewritingDone.exchange(true)) {
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string rest = rewritten.substr(kRewrittenFirst);
            ASSERT_EQ(::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(kRewrittenFirst)), static_cast<ssize_t>(rest.size()));
            ::close(fd);
        }
        if (path == tree + "/always.bin") {
            // larger each time, and other bytes: no log's growth
            const int reads = ++alwaysReads;
            RewriteInPlace(path, Bytes(200 * 1024 + static_cast<size_t>(reads), static_cast<char>('A' + reads)),
                           kNew + reads);
        }
    });
    const testsupport::TreeRunEnd end = home.Run();
    platform::ArchiveSetFileReadHook(nullptr);

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
    EXPECT_EQ(end.errors, 0) << home.Log();
    EXPECT_EQ(end.warnings, 4) << home.Log();
    EXPECT_TRUE(home.Logged("#W#PRJ#Docs#[" + tree +
                            "/always.bin] cambió mientras se leía: guardado como se leyó, puede ser inconsistente"))
        << home.Log();
    // rewritten as itself and more: as grown as a log, and its first bytes are what was read
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#[" + tree + "/small-once.bin] creció mientras se leía: guardado como era al abrirlo, " +
                            std::to_string(small.size()) + " bytes"))
        << home.Log();
    // shorter when opened than when selected: perhaps a rewrite caught half way
    for (const auto& [name, size] : {std::pair{"large-once.bin", largeNew.size()}, std::pair{"cut.bin", size_t{1024}}})
        EXPECT_TRUE(home.Logged("#W#PRJ#Docs#[" + tree + "/" + name + "] se acortó desde que se seleccionó: guardado como se leyó, " +
                                std::to_string(size) + " bytes, puede estar incompleto"))
            << home.Log();
    const std::string first = std::to_string(kRewrittenFirst) + " bytes";
    EXPECT_TRUE(home.Logged("#W#PRJ#Docs#[" + tree + "/rewriting.bin] se acortó desde que se seleccionó: guardado como se leyó, " +
                            first + ", puede estar incompleto; creció mientras se leía: guardado como era al abrirlo, " + first))
        << home.Log();
    EXPECT_TRUE(home.Logged("#N#PRJ#Docs#[" + tree + "/saved-during.bin] fue reemplazado mientras se leía: se guardó el que "
                            "se leyó, la copia siguiente leerá el nuevo"))
        << home.Log();
    EXPECT_EQ(alwaysReads, 3);
    const std::string alwaysLastRead = Bytes(200 * 1024 + 2, 'A' + 2);
    EXPECT_EQ(home.Archived(), (std::map<std::string, std::string>{{"steady.txt", "steady"},
                                                                   {"large-once.bin", largeNew},
                                                                   {"small-once.bin", small},
                                                                   {"always.bin", alwaysLastRead},
                                                                   {"cut.bin", cutBefore.substr(0, 1024)},
                                                                   {"saved-during.bin", small},
                                                                   {"rewriting.bin", rewritten.substr(0, kRewrittenFirst)}}));
    const std::string cataloguePath = home.dir / ("Projects/Docs/" + std::string(projects::kCatalogueFileName));
    const std::map<std::string, Catalogued> catalogue = Catalogue(cataloguePath);
    EXPECT_EQ(catalogue.at("small-once.bin"), (Catalogued{static_cast<int64_t>(small.size()), kOld}));
    EXPECT_EQ(catalogue.at("steady.txt"), (Catalogued{6, kOld}));
    // the bytes stored, at a time within the run that stored them
    for (const auto& [name, size] : {std::pair{"always.bin", alwaysLastRead.size()},
                                     std::pair{"large-once.bin", largeNew.size()}, std::pair{"cut.bin", size_t{1024}},
                                     std::pair{"saved-during.bin", small.size()},
                                     std::pair{"rewriting.bin", kRewrittenFirst}}) {
        EXPECT_EQ(catalogue.at(name).size, static_cast<int64_t>(size)) << name;
        EXPECT_GT(catalogue.at(name).time, kNew + 3) << name;
    }

    // The next run stores again the file stored as read, though it holds now what was stored, at
    // the time catalogued; the ones cut during the run; and the one that grew; not the steady ones.
    const time_t catalogued = catalogue.at("always.bin").time;
    RewriteInPlace(tree + "/always.bin", alwaysLastRead, catalogued);
    const testsupport::TreeRunEnd next = home.Run(false);
    EXPECT_EQ(next.result, CZkBackupThread::kResultOk) << home.Log();
    EXPECT_EQ(next.warnings, 0) << home.Log();
    const std::vector<std::string> archives = home.Archives();
    ASSERT_EQ(archives.size(), 2u);
    EXPECT_EQ(home.ArchivedIn(archives[1]),
              (std::map<std::string, std::string>{{"always.bin", alwaysLastRead},
                                                  {"small-once.bin", small + "grown"},
                                                  {"large-once.bin", largeNew},
                                                  {"cut.bin", cutBefore.substr(0, 1024)},
                                                  {"saved-during.bin", savedNew},
                                                  {"rewriting.bin", rewritten}}));
    EXPECT_EQ(Catalogue(cataloguePath).at("always.bin"), (Catalogued{static_cast<int64_t>(alwaysLastRead.size()), catalogued}));

    // The peers find the archive whole.
    for (const std::string& archive : archives) {
        std::string output;
        EXPECT_EQ(testsupport::RunProgram({"unzip", "-tq", archive}, &output), 0) << output;
        EXPECT_EQ(testsupport::RunProgram({"7z", "t", archive}, &output), 0) << output;
    }
}

}  // namespace

namespace {

// A file rewritten in place whose new version is longer than the one the collect met (a document
// that grew, written anew over itself): opened between its cut and its last write, it is no shorter
// than selected, yet what its open saw is less than one whole version, and the rest comes while it
// is read. Told with a warning that it may be incomplete, as a file opened shorter than selected is.
TEST(RunFileChangedWhileRead, AFileRewrittenLongerInPlaceAndOpenedHalfWrittenIsWarned) {
    testsupport::TreeChangeHome home;
    const std::string tree = home.Tree();
    constexpr time_t kOld = 1700000000;
    constexpr time_t kNew = 1700000500;
    const std::string selected = Bytes(1024 * 1024, 'g');
    // too large to be read ahead whole; its first half longer than the version selected
    const std::string longer = Bytes(8 * 1024 * 1024, 'h');
    constexpr size_t kFirstHalf = 4 * 1024 * 1024;
    home.dir.WriteFile("tree/grown-anew.bin", selected);
    const timespec times[2] = {{kOld, 0}, {kOld, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree + "/grown-anew.bin").c_str(), times, 0), 0);
    // cut and its first half written once the collect met it; the rest written while it is read
    home.starter.afterCollect = [&] { RewriteInPlace(tree + "/grown-anew.bin", longer.substr(0, kFirstHalf), kNew); };
    std::atomic<bool> restWritten{false};
    platform::ArchiveSetFileReadHook([&](const std::string& path) {
        if (path != tree + "/grown-anew.bin" || restWritten.exchange(true))
            return;
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string rest = longer.substr(kFirstHalf);
        ASSERT_EQ(::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(kFirstHalf)), static_cast<ssize_t>(rest.size()));
        ::close(fd);
    });
    const testsupport::TreeRunEnd end = home.Run();
    platform::ArchiveSetFileReadHook(nullptr);

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
    EXPECT_EQ(home.Archived(), (std::map<std::string, std::string>{{"grown-anew.bin", longer.substr(0, kFirstHalf)}}));
    EXPECT_EQ(end.warnings, 1) << home.Log();
    const std::string log = home.Log();
    const size_t line = log.find("#W#PRJ#Docs#[" + tree + "/grown-anew.bin] ");
    ASSERT_NE(line, std::string::npos) << log;
    EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("puede estar incompleto"), std::string::npos) << log;
}

}  // namespace
