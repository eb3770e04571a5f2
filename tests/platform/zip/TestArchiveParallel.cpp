// Large files deflated in blocks on several threads: the blocks make one stream that zlib
// inflates, the same bytes on one thread as on 2 and 4 workers, a read error in the middle of a
// large file ends the entry as on one thread, and a paused writer holds its workers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <zlib.h>

#include "ParallelArchives.h"
#include "ZipTestSupport.h"
#include "platform/core/Error.h"
#include "platform/core/Thread.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateJoiner.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipSingleFile.h"
#include "platform/zip/ZipWholeDeflate.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace platform;
using namespace platform::zip;
using namespace ziptest;

namespace {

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

// A volume-less end of the stack: the bytes kept in memory.
class MemoryOut : public ZipOutStream {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    void Finish() override {}
    std::vector<uint8_t> bytes;
};

// Writes content through the stream in pieces that do not fall on the blocks' borders.
void WriteInPieces(ZipOutStream& stream, const std::string& content) {
    const auto* data = reinterpret_cast<const uint8_t*>(content.data());
    for (size_t at = 0; at < content.size(); at += 100000)
        stream.Write(data + at, std::min<size_t>(100000, content.size() - at));
    stream.Finish();
}

// Files of every kind and of the sizes around the blocks' borders, deflated in blocks on the
// writing thread and on 2 and 4 workers: one raw deflate stream that zlib inflates to the file,
// its final block at the very end, the same bytes and CRC-32 whoever deflated it.
TEST(ParallelDeflate, BlocksMakeOneStreamThatZlibInflates) {
    std::vector<std::pair<std::string, std::string>> cases = {{"empty", ""}, {"one byte", "x"}, {"one block", Text(B, 9)}};
    for (auto& sample : BlockSamples(0))
        cases.push_back(std::move(sample));
    ZipWholeDeflater deflater;
    ZipDeflateJoiner joiner;
    ZipDeflateWorkers two(2);
    ZipDeflateWorkers four(4);
    for (const auto& [name, content] : cases) {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        MemoryOut serial;
        ZipBlockDeflateOutStream blocks(serial, 6, deflater, joiner);
        WriteInPieces(blocks, content);
        EXPECT_EQ(blocks.Crc(), crc) << name;
        const ZlibInflated back = ZlibInflate(serial.bytes.data(), serial.bytes.size());
        EXPECT_TRUE(back.ended) << name;
        EXPECT_EQ(back.unused, 0u) << name;
        EXPECT_TRUE(back.data == content) << name;
        for (ZipDeflateWorkers* workers : {&two, &four}) {
            MemoryOut parallel;
            {
                ZipParallelDeflateOutStream stream(parallel, 6, *workers);
                WriteInPieces(stream, content);
                EXPECT_EQ(stream.Crc(), crc) << name << " on " << workers->Threads() << " workers";
            }
            EXPECT_TRUE(parallel.bytes == serial.bytes) << name << " on " << workers->Threads() << " workers";
        }
    }
}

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
                EXPECT_EQ(ArchiveErrorText(e), "Error de archivo. (reading /src/big.txt: Input/output error)");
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
