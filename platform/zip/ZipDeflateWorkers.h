#pragma once
// Deflating one large file on several cores. The file is cut into blocks of kDeflateBlockSize;
// each block is deflated by a worker on its own in one call (libdeflate, ZipWholeDeflater), its
// final block turned into one that goes on and ends on a byte boundary (ZipDeflateJoiner), except
// for the file's last block, so that the blocks, put one after the other, make one deflate stream;
// their CRC-32s are combined. No block looks back into the one before it: what that costs in size
// (a block finds no matches in the 32 KiB before it) the one-call deflate more than makes up.
// Encryption, counting and the volumes stay on the writing thread, after the blocks are put back
// in order.
//
// The workers only deflate what the writing thread hands them, and it hands out a block only
// after it read it, passing its own pause and stop checkpoint for each buffer: a paused or
// stopped run holds its workers once they finished the few blocks already handed out.
//
// Memory: each worker keeps a one-call deflate state (about 650 KiB at levels 2 to 9, the one its
// tasks use too) and the joiner's inflate state and scratch (about 100 KiB), and at most 2 blocks
// per worker are in flight, each holding its input (kDeflateBlockSize) and its output (about
// kDeflateBlockSize), so the peak is about threads * (0.75 MiB + 2 * 2 * kDeflateBlockSize):
// 1.75 MiB per thread at 256 KiB.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zip/ZipStream.h"

namespace platform {
class Thread;
}

namespace platform::zip {

class ZipDeflateJoiner;
class ZipWholeDeflater;

inline constexpr size_t kDeflateBlockSize = 256 * 1024;

// One block: what the writing thread fills in, and what a worker gives back.
struct ZipDeflateBlock {
    std::vector<uint8_t> input;       // kDeflateBlockSize long; inputSize of it used
    size_t inputSize = 0;
    bool last = false;
    int level = -1;
    std::vector<uint8_t> output;      // kept as large as the largest block needed; outputSize of it used
    size_t outputSize = 0;
    uint32_t crc = 0;
    std::string failure;              // set when deflate failed
    // guarded by the workers' lock
    bool done = false;
    bool cancelled = false;
};

class ZipWriteCache;

// The workers also make whole small entries ahead of their writing (ZipAddAhead.h): a task is
// given the worker's own cache (one deflate state and read buffer per worker, no workers of its
// own), whose one-call deflate state also deflates the worker's blocks. Blocks go first, since the writing thread waits for them.
using ZipWorkerTask = std::function<void(ZipWriteCache&)>;

class ZipDeflateWorkers {
public:
    // threads: 2 or more.
    explicit ZipDeflateWorkers(unsigned threads);
    ~ZipDeflateWorkers();  // lets the workers finish the block in hand and waits for them
    ZipDeflateWorkers(const ZipDeflateWorkers&) = delete;
    ZipDeflateWorkers& operator=(const ZipDeflateWorkers&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(m_threads.size()); }
    // Blocks in flight that one stream may hold at most.
    size_t MaxInFlight() const { return 2 * m_threads.size(); }

    // A block to fill (input sized, the rest cleared), recycled where one is free.
    std::shared_ptr<ZipDeflateBlock> TakeBlock();
    void GiveBack(std::shared_ptr<ZipDeflateBlock> block);
    void Submit(std::shared_ptr<ZipDeflateBlock> block);
    // Waits until the block is done (or dropped, when cancelled before a worker took it).
    void WaitDone(const ZipDeflateBlock& block);
    bool IsDone(const ZipDeflateBlock& block);
    // Marks the blocks cancelled: a worker that has not started one drops it.
    void Cancel(const std::deque<std::shared_ptr<ZipDeflateBlock>>& blocks);
    // Queues a task; it must catch what it throws. Tasks not started when the workers end are
    // dropped unrun. Without wake, a sleeping worker is not woken for it (a worker awake takes
    // every task queued before it sleeps): the caller wakes them for a batch of tasks at a time.
    void SubmitTask(ZipWorkerTask task, bool wake = true);
    void WakeForTasks();

    // For the tests: blocks deflated since the workers started, and whether none is queued or
    // being deflated.
    uint64_t BlocksDeflated();
    bool IsIdle();

private:
    int Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;  // work queued, or stopping
    std::condition_variable m_done;  // a block done
    std::deque<std::shared_ptr<ZipDeflateBlock>> m_queue;
    std::deque<ZipWorkerTask> m_tasks;
    std::vector<std::shared_ptr<ZipDeflateBlock>> m_free;
    unsigned m_busy = 0;
    uint64_t m_deflated = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Thread>> m_threads;
};

// The deflate layer of a large entry's stack when workers are at hand: the top of the stack,
// since it also counts the plain bytes and their CRC-32 (on the workers).
class ZipParallelDeflateOutStream : public ZipOutStream {
public:
    ZipParallelDeflateOutStream(ZipOutStream& next, int level, ZipDeflateWorkers& workers);
    // A stream given up (by an exception) drops its blocks not yet started and waits for the
    // others, so that no worker outlives what the writer owns, and the next entry starts clean.
    ~ZipParallelDeflateOutStream() override;
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

    uint32_t Crc() const { return m_crc; }
    uint64_t Size() const { return m_size; }

private:
    void Submit(bool last);
    // Writes the finished blocks at the front, waiting for them while more than keep are in flight.
    void Drain(size_t keep);

    ZipOutStream& m_next;
    int m_level;
    ZipDeflateWorkers& m_workers;
    std::shared_ptr<ZipDeflateBlock> m_current;
    std::deque<std::shared_ptr<ZipDeflateBlock>> m_inFlight;
    uint32_t m_crc = 0;
    uint64_t m_size = 0;
    bool m_finished = false;
};

// The same blocks deflated one after another on the writing thread, into the same bytes as the
// workers' stream makes: a file made ahead on a worker (ArchiveAddAhead.h) is the entry the
// writing thread would have written with the workers' help.
class ZipBlockDeflateOutStream : public ZipOutStream {
public:
    // deflater and joiner: the caller's, which must outlive the stream and serve no other meanwhile.
    ZipBlockDeflateOutStream(ZipOutStream& next, int level, ZipWholeDeflater& deflater, ZipDeflateJoiner& joiner);
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

    uint32_t Crc() const { return m_crc; }

private:
    void Deflate(bool last);

    ZipOutStream& m_next;
    int m_level;
    ZipWholeDeflater& m_deflater;
    ZipDeflateJoiner& m_joiner;
    ZipDeflateBlock m_block;
    uint32_t m_crc = 0;
    bool m_finished = false;
};

}  // namespace platform::zip
