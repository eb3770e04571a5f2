/*
 * Deflates data in blocks that each become a whole deflate stream, and joins these into one.
 * ZipParallelDeflateOutStream fills blocks, queues them for the ZipDeflateWorkers threads and
 * writes the results in the order of the input; ZipBlockDeflateOutStream does the same on the
 * calling thread with a single block. One mutex guards the queues, the free list and the blocks'
 * done and cancelled flags: m_wake signals new work, m_done a finished block. Finish must be
 * called to get the last block out.
 */
#include "platform/zip/ZipDeflateWorkers.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "platform/core/Thread.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipDeflateJoiner.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipWholeDeflate.h"

namespace platform::zip {

namespace {

void DeflateBlock(ZipWholeDeflater& deflater, ZipDeflateJoiner& joiner, ZipDeflateBlock& b) {
    b.crc = Crc32(0, b.input.data(), b.inputSize);
    // The kRoom spare bytes are asked for because MakeJoinable lengthens the output in place. The
    // last block skips that and keeps the final mark that ends the joined stream.
    b.outputSize = deflater.DeflateInto(b.input.data(), b.inputSize, b.level, b.output, ZipDeflateJoiner::kRoom);
    if (!b.last)
        b.outputSize = joiner.MakeJoinable(b.output.data(), b.outputSize);
}

}  // namespace

ZipDeflateWorkers::ZipDeflateWorkers(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        auto thread = std::make_unique<FunctionThread>([this] { return Work(); });
        // a system short of threads gets by with the workers it could start (or none)
        if (!thread->Create())
            break;
        thread->Resume();
        m_threads.push_back(std::move(thread));
    }
}

ZipDeflateWorkers::~ZipDeflateWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_threads.clear();
}

int ZipDeflateWorkers::Work() {
    // A cache per worker keeps its deflater and joiner off the other threads and reuses them from
    // block to block.
    ZipWriteCache ownCache(1);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty() || !m_tasks.empty(); });
        if (m_stopping)
            return 0;
        // Blocks go first, as a stream may be waiting for them; a task is taken when none is
        // queued.
        if (m_queue.empty()) {
            ZipWorkerTask task = std::move(m_tasks.front());
            m_tasks.pop_front();
            ++m_busy;
            lock.unlock();
            // Nothing here catches what a task throws, so it must handle its own failures.
            task(ownCache);
            task = nullptr;  // what it holds goes off the lock
            lock.lock();
            --m_busy;
            continue;
        }
        std::shared_ptr<ZipDeflateBlock> block = std::move(m_queue.front());
        m_queue.pop_front();
        // A cancelled block is not deflated but is still marked done, since the stream's
        // destructor waits for it.
        if (!block->cancelled) {
            ++m_busy;
            lock.unlock();
            try {
                DeflateBlock(ownCache.WholeDeflater(), ownCache.Joiner(), *block);
            } catch (const CZipException& e) {
                // The exception must not leave this thread, so its text is kept for Drain to throw
                // on the stream's own.
                block->failure = e.m_detail.empty() ? e.what() : e.m_detail;
            } catch (const std::exception& e) {
                block->failure = e.what();
            }
            lock.lock();
            --m_busy;
            ++m_deflated;
        }
        block->done = true;
        // Several streams may be waiting for different blocks; waking just one could pick the
        // wrong waiter.
        m_done.notify_all();
    }
}

std::shared_ptr<ZipDeflateBlock> ZipDeflateWorkers::TakeBlock() {
    std::shared_ptr<ZipDeflateBlock> block;
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            block = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    if (!block)
        block = std::make_shared<ZipDeflateBlock>();
    // Done off the lock, since the block is now the caller's alone. A recycled one keeps its
    // buffers, so this resize allocates only for a new one.
    block->input.resize(kDeflateBlockSize);
    block->inputSize = 0;
    block->last = false;
    block->outputSize = 0;
    block->crc = 0;
    block->failure.clear();
    block->done = false;
    block->cancelled = false;
    return block;
}

void ZipDeflateWorkers::GiveBack(std::shared_ptr<ZipDeflateBlock> block) {
    std::lock_guard lock(m_mutex);
    if (m_free.size() < MaxInFlight() + 2)
        m_free.push_back(std::move(block));
}

void ZipDeflateWorkers::Submit(std::shared_ptr<ZipDeflateBlock> block) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void ZipDeflateWorkers::WaitDone(const ZipDeflateBlock& block) {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&block] { return block.done; });
}

bool ZipDeflateWorkers::IsDone(const ZipDeflateBlock& block) {
    std::lock_guard lock(m_mutex);
    return block.done;
}

void ZipDeflateWorkers::Cancel(const std::deque<std::shared_ptr<ZipDeflateBlock>>& blocks) {
    std::lock_guard lock(m_mutex);
    for (const auto& block : blocks)
        block->cancelled = true;
}

void ZipDeflateWorkers::SubmitTask(ZipWorkerTask task, bool wake) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // With wake false, several tasks can be queued and then announced together by WakeForTasks,
    // though a worker already awake may take them sooner.
    if (wake)
        m_wake.notify_one();
}

void ZipDeflateWorkers::WakeForTasks() { m_wake.notify_all(); }

uint64_t ZipDeflateWorkers::BlocksDeflated() {
    std::lock_guard lock(m_mutex);
    return m_deflated;
}

bool ZipDeflateWorkers::IsIdle() {
    std::lock_guard lock(m_mutex);
    return m_busy == 0 && m_queue.empty() && m_tasks.empty();
}

ZipParallelDeflateOutStream::ZipParallelDeflateOutStream(ZipOutStream& next, int level, ZipDeflateWorkers& workers)
    : m_next(next), m_level(level), m_workers(workers) {}

ZipParallelDeflateOutStream::~ZipParallelDeflateOutStream() {
    m_workers.Cancel(m_inFlight);
    for (auto& block : m_inFlight) {
        // Waiting is needed even after Cancel, because a worker may still be using the block's
        // buffers, which go back for reuse.
        m_workers.WaitDone(*block);
        m_workers.GiveBack(std::move(block));
    }
    if (m_current)
        m_workers.GiveBack(std::move(m_current));
}

// With a block size of 100, writing 200 bytes submits the first 100 and holds the second full
// block; one byte more would submit that too.
void ZipParallelDeflateOutStream::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (!m_current)
            m_current = m_workers.TakeBlock();
        else if (m_current->inputSize == kDeflateBlockSize)
            Submit(false);  // held until more came, so that a file ending on a block's end needs no empty last block
        const size_t n = std::min(size, kDeflateBlockSize - m_current->inputSize);
        std::memcpy(m_current->input.data() + m_current->inputSize, data, n);
        m_current->inputSize += n;
        data += n;
        size -= n;
    }
}

void ZipParallelDeflateOutStream::Finish() {
    if (m_finished)
        return;
    // Empty input still needs a block, because a deflate stream must hold a final one.
    if (!m_current)
        m_current = m_workers.TakeBlock();
    Submit(true);
    Drain(0);
    m_finished = true;
}

void ZipParallelDeflateOutStream::Submit(bool last) {
    std::shared_ptr<ZipDeflateBlock> block = std::move(m_current);
    block->last = last;
    block->level = m_level;
    if (!last)
        m_current = m_workers.TakeBlock();
    m_inFlight.push_back(block);
    m_workers.Submit(std::move(block));
    Drain(m_workers.MaxInFlight());
}

// Writes finished blocks from the front, waiting while more than keep are left. With keep 4 and 6
// in flight it waits for two, then goes on only as far as blocks are already done.
void ZipParallelDeflateOutStream::Drain(size_t keep) {
    while (!m_inFlight.empty()) {
        ZipDeflateBlock& front = *m_inFlight.front();
        if (m_inFlight.size() > keep)
            m_workers.WaitDone(front);
        else if (!m_workers.IsDone(front))
            return;
        if (!front.failure.empty())
            throw CZipException(CZipException::generic, front.failure);
        // crc32_combine takes the plain length of the second part, and the parts must be joined in
        // input order.
        m_crc = static_cast<uint32_t>(crc32_combine(m_crc, front.crc, static_cast<z_off_t>(front.inputSize)));
        m_next.Write(front.output.data(), front.outputSize);
        m_workers.GiveBack(std::move(m_inFlight.front()));
        m_inFlight.pop_front();
    }
}


ZipBlockDeflateOutStream::ZipBlockDeflateOutStream(ZipOutStream& next, int level, ZipWholeDeflater& deflater,
                                                   ZipDeflateJoiner& joiner)
    : m_next(next), m_level(level), m_deflater(deflater), m_joiner(joiner) {
    m_block.input.resize(kDeflateBlockSize);
}

void ZipBlockDeflateOutStream::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (m_block.inputSize == kDeflateBlockSize)
            Deflate(false);  // as the workers' stream: a full block waits until more comes
        const size_t n = std::min(size, kDeflateBlockSize - m_block.inputSize);
        std::memcpy(m_block.input.data() + m_block.inputSize, data, n);
        m_block.inputSize += n;
        data += n;
        size -= n;
    }
}

void ZipBlockDeflateOutStream::Finish() {
    if (m_finished)
        return;
    Deflate(true);
    m_finished = true;
}

// A failure throws straight from DeflateBlock here, before anything of the block is written. The
// one block is reused, so its size goes back to 0 only after its output has been passed on.
void ZipBlockDeflateOutStream::Deflate(bool last) {
    m_block.last = last;
    m_block.level = m_level;
    DeflateBlock(m_deflater, m_joiner, m_block);
    m_crc = static_cast<uint32_t>(crc32_combine(m_crc, m_block.crc, static_cast<z_off_t>(m_block.inputSize)));
    m_next.Write(m_block.output.data(), m_block.outputSize);
    if (!last)
        m_block.inputSize = 0;
}

}  // namespace platform::zip
