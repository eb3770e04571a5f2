// Large files deflated in blocks on several threads: the archive holds the same entries, CRCs
// and outcomes as one written on the calling thread alone (stored, stopped, failed, a file that
// shrinks while read), peers read it, it is barely larger, and a paused writer holds its workers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>
#include <zlib.h>

#include "platform/core/Error.h"
#include "platform/core/Thread.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipSingleFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace platform::zip;
using testsupport::RunProgram;

namespace {

constexpr size_t B = kDeflateBlockSize;

// Text that compresses about as well as prose does, not as well as a repeated line.
std::string Text(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (unsigned n = 2 + rng() % 9; n > 0; --n)
            w += static_cast<char>('a' + rng() % 26);
        words.push_back(w);
    }
    std::string text;
    while (text.size() < size)
        text += words[rng() % words.size()] + ((rng() % 12) ? " " : "\n");
    text.resize(size);
    return text;
}

std::string Random(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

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

// A progress callback that reports every buffer and can stop, or act, at a given report.
class Callback : public ArchiveActionCallback {
public:
    int ZipProgressStep() override { return 1; }
    bool OnProgress(uint64_t amount) override {
        ++reports;
        if (onReport && reports == actAt)
            onReport();
        return !(stopAt != 0 && reports == stopAt) && ArchiveActionCallback::OnProgress(amount);
    }
    int reports = 0;
    int stopAt = 0;
    int actAt = 0;
    std::function<void()> onReport;
};

struct Layout {
    const char* name;
    ArchiveEncryption encryption;
    uint64_t volumeSize;  // 0: one file
};

class ParallelWriting : public ::testing::TestWithParam<Layout> {};

// Files around the block size and of every kind, written with one thread and with four: the
// same entries, CRCs and methods (random bytes stored by the smart level), identical contents
// read back by us and by 7z, and the parallel archive at most 1 % larger.
TEST_P(ParallelWriting, SameEntriesAsOneThreadAndPeersReadThem) {
    const Layout c = GetParam();
    testsupport::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"small.txt", Text(5000, 1)},
        {"block-less-one.txt", Text(B - 1, 2)},
        {"block.txt", Text(B, 3)},
        {"block-and-one.txt", Text(B + 1, 4)},
        {"three-blocks.txt", Text(3 * B, 5)},
        {"text.txt", Text(13 * B + 4321, 6)},
        {"random.bin", Random(5 * B + 99, 7)},
        {"zeros.img", std::string(9 * B, '\0')},
    };
    for (const auto& [name, content] : files)
        dir.WriteFile("src/" + name, content);

    std::map<unsigned, std::vector<Entry>> entries;
    std::map<unsigned, uint64_t> sizes;
    for (const unsigned threads : {1u, 4u}) {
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
    EXPECT_EQ(entries[4], entries[1]);
    // (an entry that crossed into a later volume cannot be taken back and stored instead)
    if (c.volumeSize == 0) {
        EXPECT_EQ(entries[1][7].method, ArchiveCompression::store) << "random bytes are stored";
    }
    EXPECT_EQ(entries[1][6].method, ArchiveCompression::deflate);
    EXPECT_LE(static_cast<double>(sizes[4]), 1.01 * static_cast<double>(sizes[1]));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ParallelWriting,
                         ::testing::Values(Layout{"plain", ArchiveEncryption::none, 0},
                                           Layout{"aes256", ArchiveEncryption::aes256, 0},
                                           Layout{"traditional", ArchiveEncryption::traditional, 0},
                                           Layout{"split", ArchiveEncryption::none, 300000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcome of a batch in which a large file is stopped, or shrinks while it is read, is the
// same with one thread and with four: the same exception, the same entries, the same bytes.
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
            EXPECT_EQ(cause, c.stopAt ? CZipException::abortedSafely : 0) << c.name << " " << threads;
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
        if (c.stopAt) {
            ASSERT_EQ(entries[1].size(), 2u);
            EXPECT_EQ(entries[1][1].name, "after.txt");
            // the stopped file left nothing, so the two archives are the same bytes
            EXPECT_TRUE(archives[4] == archives[1]);
        } else {
            ASSERT_EQ(entries[1].size(), 3u);
            EXPECT_EQ(entries[1][1].size, 700001u);
            const std::string kept = big.substr(0, 700001);
            EXPECT_EQ(entries[1][1].crc, crc32(0, reinterpret_cast<const Bytef*>(kept.data()), 700001));
        }
    }
}

// A source that fails with a read error after a given number of bytes.
class FailingSource : public ZipInStream {
public:
    FailingSource(const std::string& data, size_t failAt) : m_data(data), m_failAt(failAt) {}
    size_t Read(uint8_t* data, size_t size) override {
        if (m_position >= m_failAt)
            throw CZipException(CZipException::fileError, Error("reading", "/src/big.txt", EIO));
        const size_t n = std::min({size, m_failAt - m_position, m_data.size() - m_position});
        std::memcpy(data, m_data.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    const std::string& m_data;
    size_t m_failAt;
    size_t m_position = 0;
};

// A read error in the middle of a large file: the same failure with one thread and with four,
// no worker left busy, and the next entry written after the failed one is taken back comes out
// whole (nothing of the failed file's blocks in it).
TEST(ParallelOutcomes, ReadErrorInTheMiddleOfALargeFile) {
    testsupport::TempDir dir;
    const std::string big = Text(30 * B, 21);
    const std::string next = Text(6 * B + 3, 22);
    for (const unsigned threads : {1u, 4u}) {
        const std::string path = dir / ("failed" + std::to_string(threads));
        ZipWriteCache cache(threads);
        ZipWriteSettings settings;
        settings.cache = &cache;
        std::vector<ZipEntryRecord> written;
        {
            ZipSingleFileSink sink(path);
            ZipEntryWriter writer(sink);
            ZipEntryRecord record;
            record.name = record.rawName = "big.txt";
            FailingSource failing(big, 17 * B + 100);
            ZipProgress progress(nullptr, 0, cbAdd, record.name, "", big.size());
            bool worthStoring = false;
            try {
                writer.Write(record, failing, big.size(), settings, 65536, progress, worthStoring);
                ADD_FAILURE() << "the read error was not raised";
            } catch (const CZipException& e) {
                EXPECT_EQ(e.m_iCause, CZipException::fileError);
                EXPECT_EQ(ArchiveErrorText(e), "File error. (reading /src/big.txt: Input/output error)");
            }
            if (ZipDeflateWorkers* workers = cache.Workers()) {
                EXPECT_TRUE(workers->IsIdle());
            }
            sink.TruncateTo(0);
            record.name = record.rawName = "next.txt";
            ZipMemorySource source(next);
            ZipProgress again(nullptr, 0, cbAdd, record.name, "", next.size());
            written.push_back(writer.Write(record, source, next.size(), settings, 65536, again, worthStoring));
            sink.Close();
        }
        ZipSingleFileSource source(path);
        std::string back;
        ZipProgress progress(nullptr, 0, cbTest, "next.txt", "", next.size());
        ReadEntryData(source, written[0], ZipPosition{0, source.Size()}, "", 65536, progress,
                      [&back](const uint8_t* data, size_t size) { back.append(reinterpret_cast<const char*>(data), size); });
        EXPECT_TRUE(back == next) << threads << " threads";
        EXPECT_EQ(written[0].contentCrc, crc32(0, reinterpret_cast<const Bytef*>(next.data()), next.size()));
    }
}

// A writer paused at its checkpoint holds its workers: they finish the few blocks handed out
// and deflate nothing more of the file until the writer goes on.
TEST(ParallelOutcomes, PausedWriterHoldsItsWorkers) {
    testsupport::TempDir dir;
    const std::string big = Text(64 * B, 31);
    const std::string file = dir.WriteFile("big.txt", big);
    ZipWriteCache cache(4);
    ZipDeflateWorkers* workers = cache.Workers();
    ASSERT_NE(workers, nullptr);
    ZipWriteSettings settings;
    settings.cache = &cache;
    ZipEntryRecord written;
    std::atomic<bool> pausedItself{false};
    Callback callback;
    callback.actAt = 4;
    callback.onReport = [&pausedItself] {
        Thread::Current()->Suspend();  // held at the next checkpoint
        pausedItself = true;
    };
    FunctionThread run([&]() {
        ZipSingleFileSink sink(dir / "paused");
        ZipEntryWriter writer(sink);
        ZipEntryRecord record;
        record.name = record.rawName = "big.txt";
        ZipFileSource source(file);
        ZipProgress progress(&callback, cbAll, cbAdd, record.name, file, big.size());
        bool worthStoring = false;
        written = writer.Write(record, source, big.size(), settings, 65536, progress, worthStoring);
        sink.Close();
        return 0;
    });
    ASSERT_TRUE(run.Create());
    run.Resume();
    ASSERT_TRUE(testsupport::WaitFor([&] { return pausedItself.load() && run.Handle().IsHeld(); }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return workers->IsIdle(); }));
    const uint64_t deflated = workers->BlocksDeflated();
    EXPECT_LE(deflated, workers->MaxInFlight() + 2) << "workers went on while the writer was held";
    EXPECT_TRUE(run.Handle().IsHeld());
    run.Resume();
    ASSERT_EQ(run.Wait(60000), WaitResult::Signalled);
    EXPECT_EQ(run.ExitCode(), 0) << run.Handle().FailureText();
    EXPECT_EQ(workers->BlocksDeflated(), 64u);
    EXPECT_EQ(written.uncompressedSize, big.size());
    EXPECT_EQ(written.contentCrc, crc32(0, reinterpret_cast<const Bytef*>(big.data()), big.size()));
}

}  // namespace
