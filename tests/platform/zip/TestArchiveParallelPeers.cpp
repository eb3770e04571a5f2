// Large files deflated in blocks on several threads: the archive holds the same entries, CRCs
// and outcomes as one written on the calling thread alone (stored, stopped, a file that shrinks
// while read), 7z, unzip and Python's zipfile read it, and it is barely larger.
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>
#include <zlib.h>

#include "ParallelArchives.h"
#include "ZipTestSupport.h"
#include "platform/core/Error.h"
#include "platform/core/Thread.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipSingleFile.h"
#include "platform/zip/ZipWholeDeflate.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;
using testsupport::RunProgram;

namespace {

struct Entry {
    std::string name;
    uint32_t crc;
    uint64_t size;
    ArchiveCompression method;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << e.name << " crc " << e.crc << " size " << e.size << " method " << static_cast<int>(e.method);
}

std::vector<Entry> Entries(ArchiveObject& archive) {
    std::vector<Entry> entries;
    ArchiveEntryInfo info;
    for (uint64_t i = 0; archive.ArchiveGetEntryInfo(info, i); ++i)
        entries.push_back({info.m_name, info.m_uCrc32, info.m_uUncomprSize, info.m_method});
    return entries;
}

struct Layout {
    const char* name;
    ArchiveEncryption encryption;
    uint64_t volumeSize;  // 0: one file
};

class ParallelWriting : public ::testing::TestWithParam<Layout> {};

// Files around the block size and of every kind, written with one thread and with two and four:
// the same entries, CRCs and methods (random bytes stored by the smart level), identical contents
// read back by us, 7z, unzip and Python's zipfile, and the parallel archive at most 1 % larger.
TEST_P(ParallelWriting, SameEntriesAsOneThreadAndPeersReadThem) {
    const Layout c = GetParam();
    testsupport::TempDir dir;
    // (files read whole are deflated in one call, larger ones in blocks)
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"small.txt", Text(5000, 10)}, {"whole.txt", Text(3 * B + 5, 11)}};
    for (auto& sample : BlockSamples(kWholeDeflateLimit))
        files.push_back(std::move(sample));
    for (const auto& [name, content] : files)
        dir.WriteFile("src/" + name, content);

    std::map<unsigned, std::vector<Entry>> entries;
    std::map<unsigned, uint64_t> sizes;
    for (const unsigned threads : {1u, 2u, 4u}) {
        const std::string path = dir / ("t" + std::to_string(threads) + ".zip");
        {
            ArchiveObject archive;
            archive.ArchiveSetWorkerThreads(threads);
            archive.ArchiveOpen(path, c.volumeSize ? ArchiveOpenMode::createVolumes : ArchiveOpenMode::create,
                                c.volumeSize);
            archive.ArchiveSetPassword("pw");
            archive.ArchiveSetEncryption(c.encryption);
            for (const auto& [name, content] : files)
                archive.ArchiveAddFile(dir / ("src/" + name), name, -1, 7, 65536);
            archive.ArchiveClose();
        }
        std::string out;
        EXPECT_EQ(RunProgram({"7z", "t", "-ppw", path}, &out, &out), 0) << threads << " threads:\n" << out;
        // (neither reads AES entries nor split archives; Python decrypts too slowly for a test)
        if (c.volumeSize == 0 && c.encryption != ArchiveEncryption::aes256) {
            const std::string password = c.encryption == ArchiveEncryption::none ? "" : "pw";
            EXPECT_EQ(RunProgram({"unzip", "-t", "-P", password, path}, &out, &out), 0) << threads << " threads:\n" << out;
        }
        if (c.volumeSize == 0 && c.encryption == ArchiveEncryption::none) {
            const std::string py = dir / ("py" + std::to_string(threads));
            EXPECT_EQ(PythonTestAndExtract(path, py, "", &out), 0) << threads << " threads:\n" << out;
            for (const auto& [name, content] : files)
                EXPECT_TRUE(ReadBytes(py + "/" + name) == content) << name << " from Python, " << threads << " threads";
        }
        ArchiveObject reader;
        reader.ArchiveOpen(path);
        reader.ArchiveSetPassword("pw");
        entries[threads] = Entries(reader);
        for (uint64_t i = 0; i < files.size(); ++i)
            reader.ArchiveExtractEntry(i, dir / ("x" + std::to_string(threads)));
        for (const auto& [name, content] : files)
            EXPECT_TRUE(dir.ReadFile("x" + std::to_string(threads) + "/" + name) == content)
                << name << " with " << threads << " threads";
        sizes[threads] = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.is_regular_file() && entry.path().filename().string().starts_with("t" + std::to_string(threads)))
                sizes[threads] += entry.file_size();
    }
    ASSERT_EQ(entries[1].size(), files.size());
    EXPECT_EQ(entries[2], entries[1]);
    EXPECT_EQ(entries[4], entries[1]);
    // (an entry that crossed into a later volume cannot be taken back and stored instead)
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].first.ends_with(".bin")) {
            if (c.volumeSize == 0) {
                EXPECT_EQ(entries[1][i].method, ArchiveCompression::store) << "random bytes are stored";
            }
        } else if (!files[i].second.empty()) {
            EXPECT_EQ(entries[1][i].method, ArchiveCompression::deflate) << files[i].first;
        }
    }
    EXPECT_LE(static_cast<double>(sizes[2]), 1.01 * static_cast<double>(sizes[1]));
    EXPECT_LE(static_cast<double>(sizes[4]), 1.01 * static_cast<double>(sizes[1]));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ParallelWriting,
                         ::testing::Values(Layout{"plain", ArchiveEncryption::none, 0},
                                           Layout{"aes256", ArchiveEncryption::aes256, 0},
                                           Layout{"traditional", ArchiveEncryption::traditional, 0},
                                           Layout{"split", ArchiveEncryption::none, 300000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcome of a batch in which a large file is stopped, or shrinks while it is read, is the
// same with one thread and with four: the same exception, the same entries, the same bytes. A file
// that shrank is refused as changed, and taken back leaves nothing.
TEST(ParallelOutcomes, StopAndShrinkInTheMiddleOfALargeFile) {
    testsupport::TempDir dir;
    const std::string big = Text(20 * B + 5, 11);
    const std::string before = Text(7000, 12);
    const std::string after = Text(9000, 13);
    struct Case {
        const char* name;
        int stopAt;    // the report of the large file that answers stop
        int shrinkAt;  // the report after which the large file is cut to 700001 bytes
    };
    const auto fixedTime = std::filesystem::last_write_time(dir.WriteFile("stamp", ""));
    for (const Case c : {Case{"stopped", 9, 0}, Case{"shrunk", 0, 3}}) {
        std::map<unsigned, std::string> archives;
        std::map<unsigned, std::vector<Entry>> entries;
        for (const unsigned threads : {1u, 4u}) {
            const std::string file = dir.WriteFile("src/big.txt", big);
            dir.WriteFile("src/before.txt", before);
            dir.WriteFile("src/after.txt", after);
            // The two rounds' archives are compared byte for byte: the files keep one time, so
            // that the clock passing a second between the rounds changes nothing.
            for (const char* name : {"src/big.txt", "src/before.txt", "src/after.txt"})
                std::filesystem::last_write_time(dir / name, fixedTime);
            const std::string path = dir / (std::string(c.name) + std::to_string(threads) + ".zip");
            Callback callback;
            ArchiveObject archive;
            archive.ArchiveSetWorkerThreads(threads);
            archive.ArchiveSetProgressCallback(&callback, cbAdd);
            archive.ArchiveOpen(path, ArchiveOpenMode::create);
            archive.ArchiveAddFile(dir / "src/before.txt", "before.txt");
            callback.reports = 0;
            callback.stopAt = c.stopAt;
            callback.actAt = c.shrinkAt;
            callback.onReport = [&file] { ASSERT_EQ(truncate(file.c_str(), 700001), 0); };
            int cause = 0;
            try {
                archive.ArchiveAddFile(file, "big.txt");
            } catch (const CZipException& e) {
                cause = e.m_iCause;
            }
            EXPECT_EQ(cause, c.stopAt ? CZipException::abortedSafely : CZipException::fileChanged) << c.name << " " << threads;
            if (cause == CZipException::fileChanged) {
                EXPECT_TRUE(archive.ArchiveCloseNewEntry(true)) << archive.GetError().Text();
            }
            callback.stopAt = 0;
            callback.actAt = 0;
            archive.ArchiveAddFile(dir / "src/after.txt", "after.txt");
            archive.ArchiveClose();
            std::string out;
            EXPECT_EQ(RunProgram({"7z", "t", path}, &out, &out), 0) << out;
            ArchiveObject reader;
            reader.ArchiveOpen(path);
            entries[threads] = Entries(reader);
            archives[threads] = dir.ReadFile(path.substr(dir.Path().size() + 1));
        }
        EXPECT_EQ(entries[4], entries[1]) << c.name;
        // the stopped or changed file left nothing, so the two archives are the same bytes
        ASSERT_EQ(entries[1].size(), 2u);
        EXPECT_EQ(entries[1][1].name, "after.txt");
        EXPECT_TRUE(archives[4] == archives[1]);
    }
}

}  // namespace
