// Split archives that 7z, zip and unzip read or write: volumes of the requested sizes read with
// identical bytes, zip -s archives read by ours, and the edge sizes.

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "SplitArchives.h"
#include "ZipTestSupport.h"
#include "platform/zip/ArchiveObject.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

class SplitInPeers : public ::testing::TestWithParam<std::tuple<ArchiveCompression, ArchiveEncryption>> {};

TEST_P(SplitInPeers, VolumesKeepTheirSizesAnd7zReadsIdenticalBytes) {
    const auto [method, encryption] = GetParam();
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "split.zip";
    const uint64_t shortfall = 10000;
    ScriptedVolumes volumes;
    WriteSplit(archive, dir / "src", tree, kVolume, shortfall, encryption, &volumes, method);

    const std::vector<std::string> files = VolumeFiles(archive);
    ASSERT_GE(files.size(), 4u);  // the random file alone crosses several volumes
    EXPECT_EQ(ReadBytes(files[0]).substr(0, 4), std::string("PK\x07\x08", 4));
    EXPECT_EQ(fs::file_size(files[0]), kVolume - shortfall);
    for (size_t i = 1; i + 1 < files.size(); ++i)
        EXPECT_EQ(fs::file_size(files[i]), kVolume) << files[i];
    EXPECT_LE(fs::file_size(files.back()), kVolume);
    ASSERT_EQ(volumes.requests.size(), files.size() - 1);
    for (size_t i = 0; i < volumes.requests.size(); ++i) {
        EXPECT_EQ(volumes.requests[i].code, ArchiveVolumeCode::forWriting);
        EXPECT_EQ(volumes.requests[i].volume, i + 2);
        EXPECT_EQ(volumes.requests[i].value, kVolume);
    }

    const std::string password = encryption == ArchiveEncryption::none ? "" : kPassword;
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "l", archive}, &out), 0) << out;
    EXPECT_EQ(RunProgram({"7z", "t", "-p" + password, archive}, &out), 0) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(RunProgram({"7z", "x", "-y", "-p" + password, "-o" + (dir / "7z"), archive}, &out), 0) << out;
    EXPECT_EQ(ReadTree(dir / "7z"), tree);
    EXPECT_EQ(ReadBack(archive, dir / "ours", password), tree);
}

INSTANTIATE_TEST_SUITE_P(MethodsAndCiphers, SplitInPeers,
                         ::testing::Values(std::tuple(ArchiveCompression::deflate, ArchiveEncryption::none),
                                           std::tuple(ArchiveCompression::store, ArchiveEncryption::none),
                                           std::tuple(ArchiveCompression::deflate, ArchiveEncryption::aes256),
                                           std::tuple(ArchiveCompression::bzip2, ArchiveEncryption::traditional)),
                         MethodAndCipherName());

TEST(SplitFromPeers, ZipSplitArchiveIsReadByOurs) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    std::string out;
    ASSERT_EQ(RunProgram({"zip", "-r", "-q", "-s", "64k", dir / "peer.zip", "."}, &out, dir / "src"), 0) << out;
    ASSERT_GE(VolumeFiles(dir / "peer.zip").size(), 3u);
    EXPECT_EQ(ReadBack(dir / "peer.zip", dir / "out", ""), tree);
}

TEST(SplitArchive, OneVolumeArchiveReadsAsAPlainArchive) {
    testsupport::TempDir dir;
    const Tree tree = {{"a.txt", "small"}, {"b.txt", "also small"}};
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "one.zip";
    ScriptedVolumes volumes;
    WriteSplit(archive, dir / "src", tree, 0x80000000u, 0, ArchiveEncryption::none, &volumes);
    EXPECT_EQ(VolumeFiles(archive).size(), 1u);
    EXPECT_TRUE(volumes.requests.empty());
    std::string out;
    EXPECT_EQ(RunProgram({"unzip", "-t", archive}, &out), 0) << out;
    EXPECT_EQ(Python("import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)", {archive}, &out), 0) << out;
    EXPECT_EQ(ReadBack(archive, dir / "out"), tree);
}

// Volume sizes at the edges: a first volume of the whole size, one that holds little more than
// the split signature, a last volume filled exactly, more than 99 volumes.
TEST(SplitArchive, EdgeSizesStayReadable) {
    struct Case {
        const char* label;
        uint64_t volume;
        uint64_t shortfall;
    };
    const Case cases[] = {{"no shortfall", 4096, 0},
                          {"shortfall of nearly the whole volume", 4096, 4090},
                          {"shortfall of the whole volume", 4096, 4096},
                          {"more than 99 volumes", 512, 100}};
    testsupport::TempDir dir;
    const Tree tree = {{"big.bin", SampleTree().at("random.bin").substr(0, 60000)}, {"small.txt", "small"}};
    WriteTree(dir / "src", tree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = dir / (std::string(c.label) + ".zip");
        WriteSplit(archive, dir / "src", tree, c.volume, c.shortfall, ArchiveEncryption::none, nullptr, ArchiveCompression::store);
        const std::vector<std::string> files = VolumeFiles(archive);
        const uint64_t first = c.shortfall + 4 <= c.volume ? c.volume - c.shortfall : c.volume;
        // a first volume too small for the next header holds the split signature only
        EXPECT_EQ(fs::file_size(files[0]), first > 64 ? first : 4);
        for (const std::string& f : files)
            EXPECT_LE(fs::file_size(f), c.volume) << f;
        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out;
        EXPECT_EQ(ReadBack(archive, dir / (std::string(c.label) + "-out"), ""), tree);
        if (c.volume == 512) {
            EXPECT_TRUE(fs::exists(dir / (std::string(c.label) + ".z100")));
        }
    }
}

TEST(SplitArchive, ArchiveOfExactlyTwoVolumesEndsWithAFullFirstVolume) {
    testsupport::TempDir dir;
    // a stored file sized so that the first volume ends exactly where its data ends
    const std::string name = "x.bin";
    const uint64_t volume = 2048;
    // signature, header (30 + name + timestamp field 9), data; the central directory follows
    const size_t data = volume - 4 - (30 + name.size() + 9);
    const Tree tree = {{name, std::string(data, 'x')}};
    WriteTree(dir / "src", tree);
    const std::string archive = dir / "exact.zip";
    WriteSplit(archive, dir / "src", tree, volume, 0, ArchiveEncryption::none, nullptr, ArchiveCompression::store);
    const std::vector<std::string> files = VolumeFiles(archive);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::file_size(files[0]), volume);
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out;
    EXPECT_EQ(ReadBack(archive, dir / "out", ""), tree);
}

// A failed entry that crossed into a new volume is removed; what it left in the finished
// volume is unlisted, and the archive stays readable.
TEST(SplitArchive, LastEntryRemovedAfterItCrossedAVolume) {
    testsupport::TempDir dir;
    const Tree kept = {{"kept.txt", "kept content"}};
    WriteTree(dir / "src", kept);
    dir.WriteFile("src-big.bin", SampleTree().at("random.bin"));
    const std::string archive = dir / "removed.zip";
    {
        ArchiveObject writer;
        writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, kVolume, 0);
        writer.ArchiveAddFile(dir / "src/kept.txt", "kept.txt");
        writer.ArchiveAddFile(dir / "src-big.bin", "big.bin", 0);
        writer.ArchiveRemoveEntry(1);
        EXPECT_EQ(writer.ArchiveGetEntryCount(), 1u);
        writer.ArchiveAddFile(dir / "src/kept.txt", "again.txt");
        writer.ArchiveClose();
    }
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out;
    const Tree expected = {{"kept.txt", "kept content"}, {"again.txt", "kept content"}};
    EXPECT_EQ(ReadBack(archive, dir / "out", ""), expected);
}

class StopAfterFirstStep : public ArchiveActionCallback {
public:
    bool OnProgress(uint64_t) override { return false; }
};

// An add stopped after its entry reached into later volumes, then each way of closing.
TEST(SplitArchive, StoppedEntryAfterItCrossedVolumesThenEachCloseMode) {
    testsupport::TempDir dir;
    dir.WriteFile("kept.txt", "kept content");
    dir.WriteFile("big.bin", SampleTree().at("random.bin"));
    for (ArchiveCloseMode mode : {ArchiveCloseMode::normal, ArchiveCloseMode::afterFailure, ArchiveCloseMode::afterException}) {
        const std::string number = std::to_string(static_cast<int>(mode));
        SCOPED_TRACE(number);
        const std::string archive = dir / ("stopped" + number + ".zip");
        ArchiveObject writer;
        writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, kVolume, 0);
        writer.ArchiveAddFile(dir / "kept.txt", "kept.txt");
        StopAfterFirstStep stop;
        writer.ArchiveSetProgressCallback(&stop, cbAdd);
        try {
            // 64 buffers of 4 KiB pass before the first progress step: four volumes on
            writer.ArchiveAddFile(dir / "big.bin", "big.bin", 0, 7, 4096);
            ADD_FAILURE() << "the stop was not heard";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::abortedSafely);
        }
        writer.ArchiveClose(mode);
        ASSERT_GE(VolumeFiles(archive).size(), 1u);
        if (mode == ArchiveCloseMode::afterException) {
            EXPECT_FALSE(fs::exists(archive));  // unfinished: only the volumes written so far
            EXPECT_TRUE(fs::exists(dir / ("stopped" + number + ".z04")));
            continue;
        }
        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", archive}, &out), 0) << out;
        EXPECT_EQ(ReadBack(archive, dir / ("out" + number), ""), (Tree{{"kept.txt", "kept content"}}));
    }
}

// The volume callback may take every finished volume away at once, as the backup's target
// writer does when it renames the parts or asks for the next disk.
TEST(SplitArchive, FinishedVolumesMovedAwayByTheCallback) {
    testsupport::TempDir dir;
    const Tree tree = SampleTree();
    WriteTree(dir / "src", tree);
    fs::create_directory(dir / "final");
    const std::string archive = dir / "temp.zip";
    ScriptedVolumes place([&](const ScriptedVolumes::Request& r) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".z%02u", r.volume - 1);
        fs::rename(dir / ("temp" + std::string(ext)), dir / ("final/backup" + std::string(ext)));
        return true;
    });
    WriteSplit(archive, dir / "src", tree, kVolume, 0, ArchiveEncryption::aes256, &place);
    fs::rename(archive, dir / "final/backup.zip");
    ASSERT_GE(place.requests.size(), 3u);
    EXPECT_EQ(VolumeFiles(dir / "final/backup.zip").size(), place.requests.size() + 1);
    std::string out;
    EXPECT_EQ(RunProgram({"7z", "x", "-y", std::string("-p") + kPassword, "-o" + (dir / "7z"), dir / "final/backup.zip"}, &out), 0)
        << out;
    EXPECT_EQ(ReadTree(dir / "7z"), tree);
}

// Traditional encryption always ends an entry with a data descriptor; when the descriptor no
// longer fits the volume, the entry's header must still be completed in the volume it is in.
TEST(SplitArchive, TraditionalEntryEndingJustBeforeAVolumeEnd) {
    testsupport::TempDir dir;
    const uint64_t volume = 2048;
    // signature, header (30 + name + timestamp field 9), encryption header 12: then the data
    const size_t before = 4 + 30 + 5 + 9 + 12;
    for (size_t gap : {0, 1, 8, 15, 16, 17}) {
        SCOPED_TRACE(gap);
        const Tree tree = {{"x.bin", std::string(volume - before - gap, 'x')}};
        const std::string src = dir / ("src" + std::to_string(gap));
        WriteTree(src, tree);
        const std::string archive = dir / ("gap" + std::to_string(gap) + ".zip");
        ArchiveObject writer;
        writer.ArchiveOpen(archive, ArchiveOpenMode::createVolumes, volume, 0);
        writer.ArchiveSetPassword(kPassword);
        writer.ArchiveSetEncryption(ArchiveEncryption::traditional);
        writer.ArchiveAddFile(src + "/x.bin", "x.bin", 0);
        writer.ArchiveClose();
        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", std::string("-p") + kPassword, archive}, &out), 0) << out;
        EXPECT_EQ(ReadBack(archive, dir / ("out" + std::to_string(gap))), tree);
    }
}

// Info-ZIP's zip cannot join a split archive whose last volume holds the end record alone; the
// end record is kept with the last central header.
TEST(SplitArchive, EndRecordNeverAloneInTheLastVolume) {
    testsupport::TempDir dir;
    const uint64_t volume = 2048;
    // signature, local header 44, data, central header (46 + name + timestamp field 9)
    const size_t around = 4 + 44 + 60;
    for (size_t gap : {0, 10, 21, 22}) {
        SCOPED_TRACE(gap);
        const Tree tree = {{"x.bin", std::string(volume - around - gap, 'x')}};
        const std::string src = dir / ("src" + std::to_string(gap));
        WriteTree(src, tree);
        const std::string archive = dir / ("gap" + std::to_string(gap) + ".zip");
        WriteSplit(archive, src, tree, volume, 0, ArchiveEncryption::none, nullptr, ArchiveCompression::store);
        EXPECT_GT(fs::file_size(archive), 22u);
        const std::string joined = dir / ("joined" + std::to_string(gap) + ".zip");
        std::string out;
        EXPECT_EQ(RunProgram({"zip", "-s", "0", archive, "--out", joined}, &out), 0) << out;
        EXPECT_EQ(RunProgram({"unzip", "-t", joined}, &out), 0) << out;
        EXPECT_EQ(ReadBack(archive, dir / ("out" + std::to_string(gap)), ""), tree);
    }
}

}  // namespace
