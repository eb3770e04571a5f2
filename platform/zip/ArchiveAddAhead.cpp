#include "platform/zip/ArchiveAddAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/core/DescriptorBudget.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/zip/ZipAesKeyPool.h"
#include "platform/zip/ZipDeflateWorkers.h"
#include "platform/zip/ZipEntrySource.h"
#include "platform/zip/ZipEntryWriter.h"
#include "platform/zip/ZipNewRecord.h"
#include "platform/zip/ZipPreparedEntry.h"
#include "platform/zip/ZipProgress.h"
#include "platform/zip/ZipVolume.h"

namespace platform {

using namespace zip;

// What the workers share with the caller: the archive's settings when this began, and the jobs'
// hand-over.
struct ArchiveAddAhead::Shared {
    ArchiveCompression method = ArchiveCompression::deflate;
    ArchiveEncryption encryption = ArchiveEncryption::none;
    std::shared_ptr<const ZipPassword> password;
    bool descriptor = false;  // the archive's sink marks records for a data descriptor
    std::function<void(const std::string&)> workerBegins;  // for the tests

    // Bytes held by the files made ahead and not yet done with, at most heldLimit: a file is made
    // only while they leave room for it (else it stays open from its test, and the writing thread
    // reads it itself once it has written those before it).
    std::atomic<uint64_t> held{0};
    uint64_t heldLimit = ArchiveAddAhead::kAheadBytes;

    bool Hold(uint64_t bytes) {
        uint64_t now = held.load();
        do {
            if (now + bytes > heldLimit)
                return false;
        } while (!held.compare_exchange_weak(now, now + bytes));
        return true;
    }

    std::mutex mutex;
    std::condition_variable changed;  // a job done while the caller waits
    unsigned running = 0;             // jobs a worker has begun and not finished
    bool waiting = false;             // the caller waits for a job, or for the running ones to end
    // The queue place of the job whose end wakes the waiting caller: a few files past the one it
    // waits for, so that it is woken once for several files rather than for each (a wake-up is a
    // system call on the worker and a context switch). A job that must wait for room, any end
    // while files wait for room, and the last running job's end wake it at once.
    size_t wakeAt = 0;
    bool stopping = false;            // jobs not begun are dropped
    // Files tested that wait for room to be made, in the order they were queued. Room goes to
    // them in that order: while one waits, a file tested behind it waits too.
    std::deque<std::shared_ptr<Job>> waitingForRoom;
};

struct ArchiveAddAhead::Job {
    // Queued: to be tested (then made, when there is room); Waiting: tested, open, waits for room;
    // Making: room held, to be made; Running: on a worker; Done: the caller may take it; Dropped:
    // given back for want of descriptors, to be tested by the caller.
    enum class State { Queued, Waiting, Making, Running, Done, Dropped };
    ArchiveAddInfo info;
    FileInFolder at;
    File file;
    size_t order = 0;             // its place in the queue
    uint64_t held = 0;            // of Shared::held
    State state = State::Queued;  // guarded by Shared::mutex

    // What the caller is done with: the file made, closed, its bytes given back.
    void Release(Shared& shared) {
        file.tested.file.fd.Reset();
        file.tested.at = {};
        file.prepared.reset();
        file.untested = false;
        shared.held -= held;
        held = 0;
    }
};

namespace {

// Sleeping workers are woken for this many queued files at a time (one wake-up per file costs a
// context switch per file), and at once when the caller waits; a waiting caller is woken for as
// many files made.
constexpr size_t kWakeBatch = 8;

// One pass over the file as the writing thread would make it, into memory.
void MakePass(ZipPreparedEntry::Pass& pass, const ZipEntryRecord& record, ZipFileSource& source, uint64_t size,
              const ZipWriteSettings& settings, bool descriptor, size_t bufferSize) {
    ZipProgress recording(pass.steps);
    try {
        ZipEntryWriter::Encode(record, source, size, settings, descriptor, bufferSize, recording, pass.data);
        pass.made = true;
    } catch (...) {
        pass.failure = std::current_exception();
    }
}

std::shared_ptr<ZipPreparedEntry> Prepare(const ArchiveAddInfo& info, ExclusiveReadFile& file,
                                          const ArchiveAddAhead::Shared& shared, ZipWriteCache& cache) {
    auto prepared = std::make_shared<ZipPreparedEntry>();
    prepared->method = shared.method;
    prepared->encryption = shared.encryption;
    prepared->password = shared.password;
    prepared->level = info.level;
    prepared->smartLevel = info.smartLevel;
    prepared->bufferSize = info.bufferSize;
    try {
        ZipFileSource source(info.sourcePath, file);
        prepared->record = NewRecord(info, source);
        prepared->size = source.Size();
        ZipWriteSettings settings = NewEntrySettings(info, false, prepared->size, shared.method, shared.encryption,
                                                     *shared.password);
        settings.deflateInBlocks = true;  // the bytes of the writing thread with its workers
        // AES keys: derived here on the worker, a few at a time (each entry's salt is its own)
        settings.aesKeys = &cache.AesKeys();
        settings.cache = &cache;
        MakePass(prepared->deflated, prepared->record, source, prepared->size, settings, shared.descriptor,
                 info.bufferSize);
        const bool smart = info.smartLevel & ArchiveObject::smartCheckEfficiency;
        if (prepared->deflated.made && smart &&
            StoringPays(settings.method, settings.encryption, prepared->deflated.data.bytes.size(),
                        prepared->deflated.data.plainSize)) {
            source.Rewind();
            settings.method = ArchiveCompression::store;
            MakePass(prepared->stored, prepared->record, source, prepared->size, settings, shared.descriptor,
                     info.bufferSize);
        }
        const ZipPreparedEntry::Pass& last = prepared->stored.made ? prepared->stored : prepared->deflated;
        if (last.made)
            source.ConfirmWritten(last.data.contentCrc);
        prepared->read = source.LastRead();
    } catch (...) {
        prepared->recordFailure = std::current_exception();
    }
    return prepared;
}

// A file made ahead holds both passes: the deflated one, and the stored one when that did not
// pay (each at most MaxEncodedSize). That much is held for it before it is made.
uint64_t HeldFor(uint64_t size) { return 2 * MaxEncodedSize(size); }

// What a file made holds: the bytes of its passes, the deflated one cut to its size when it came
// out well below the room it was given (a copy of the compressed bytes, a fraction of the
// deflating's cost; not worth it for a small file, whose room is little whatever it holds).
uint64_t HeldBy(ZipPreparedEntry& made) {
    constexpr size_t kRoomWorthCutting = 64 * 1024;
    std::vector<uint8_t>& deflated = made.deflated.data.bytes;
    if (deflated.size() < deflated.capacity() / 4 * 3 && deflated.capacity() - deflated.size() > kRoomWorthCutting)
        deflated.shrink_to_fit();
    return deflated.capacity() + made.stored.data.bytes.capacity();
}

// On a worker: the open test as ExclusiveReadAhead makes it (the open in its folder, the
// write-lock test, the stat and the head read). A file of at most kLargerFile that passed is to be
// made when there is room for it, and no file before it waits for room (a larger one the caller
// writes faster itself, in blocks on every worker). What comes of it: Running (to be made now, its
// room held), Waiting (for room) or Done.
ArchiveAddAhead::Job::State Test(ArchiveAddAhead::Job& job, ArchiveAddAhead::Shared& shared) {
    using State = ArchiveAddAhead::Job::State;
    ExclusiveReadAhead::Tested& tested = job.file.tested;
    tested.path = job.info.sourcePath;
    tested.at = std::move(job.at);
    ExclusiveReadAhead::Test(tested);
    if (!tested.status || tested.file.size > ArchiveAddAhead::kLargerFile)
        return State::Done;
    const uint64_t held = HeldFor(tested.file.size);
    std::lock_guard lock(shared.mutex);
    if (!shared.waitingForRoom.empty() || !shared.Hold(held))
        return State::Waiting;
    job.held = held;
    return State::Running;
}

// On a worker: a tested file read and compressed into the room held for it.
void Make(ArchiveAddAhead::Job& job, ArchiveAddAhead::Shared& shared, ZipWriteCache& cache) {
    ExclusiveReadAhead::Tested& tested = job.file.tested;
    std::shared_ptr<ZipPreparedEntry> made = Prepare(job.info, tested.file, shared, cache);
    tested.file.fd.Reset();  // read: the add needs it no more
    // The room it does not use goes to the files behind it: a file that compresses well holds
    // its compressed bytes, not twice its size.
    if (const uint64_t holds = HeldBy(*made); holds < job.held) {
        shared.held -= job.held - holds;
        job.held = holds;
    }
    job.file.prepared = std::move(made);
}

// A worker begins a job in the state it was queued in, unless it was dropped meanwhile.
bool Begin(ArchiveAddAhead::Shared& shared, ArchiveAddAhead::Job& job, ArchiveAddAhead::Job::State queuedAs) {
    std::lock_guard lock(shared.mutex);
    if (shared.stopping || job.state != queuedAs)
        return false;
    job.state = ArchiveAddAhead::Job::State::Running;
    ++shared.running;
    return true;
}

// A worker ends a job, Done or Waiting for room (kept in queue order): its state changes here
// only, so the caller never takes a job a worker is still on.
void End(ArchiveAddAhead::Shared& shared, const std::shared_ptr<ArchiveAddAhead::Job>& job,
         ArchiveAddAhead::Job::State outcome) {
    std::lock_guard lock(shared.mutex);
    --shared.running;
    job->state = outcome;
    if (outcome == ArchiveAddAhead::Job::State::Waiting) {
        auto& waiting = shared.waitingForRoom;
        const auto before = std::find_if(waiting.begin(), waiting.end(),
                                         [&job](const auto& other) { return other->order > job->order; });
        waiting.insert(before, job);
    }
    // the caller waiting may give room freed meanwhile to the files waiting for it
    if (shared.waiting && (outcome == ArchiveAddAhead::Job::State::Waiting || !shared.waitingForRoom.empty() ||
                           shared.running == 0 || job->order >= shared.wakeAt))
        shared.changed.notify_all();
}

void MakeJob(ArchiveAddAhead::Shared& shared, const std::shared_ptr<ArchiveAddAhead::Job>& job,
             ZipWriteCache& cache) {
    if (!Begin(shared, *job, ArchiveAddAhead::Job::State::Making))
        return;
    Make(*job, shared, cache);
    End(shared, job, ArchiveAddAhead::Job::State::Done);
}

void TestJob(ArchiveAddAhead::Shared& shared, const std::shared_ptr<ArchiveAddAhead::Job>& job,
             ZipWriteCache& cache) {
    if (!Begin(shared, *job, ArchiveAddAhead::Job::State::Queued))
        return;
    if (shared.workerBegins)
        shared.workerBegins(job->info.sourcePath);
    using State = ArchiveAddAhead::Job::State;
    const State outcome = Test(*job, shared);
    if (outcome == State::Running)
        Make(*job, shared, cache);
    End(shared, job, outcome == State::Running ? State::Done : outcome);
}

}  // namespace

std::unique_ptr<ArchiveAddAhead> ArchiveAddAhead::For(ArchiveObject& archive) {
    if (!archive.m_sink || !archive.m_writeCache)
        return nullptr;
    ZipDeflateWorkers* workers = archive.m_writeCache->Workers();
    if (!workers)
        return nullptr;
    auto shared = std::make_shared<Shared>();
    shared->method = archive.m_method;
    shared->encryption = archive.m_encryption;
    shared->password = std::make_shared<const ZipPassword>(archive.m_password);
    shared->descriptor = ZipEntryWriter::MarksDescriptor(
        *archive.m_sink, archive.m_password.Empty() ? ArchiveEncryption::none : archive.m_encryption);
    if (!archive.m_password.Empty() && archive.m_encryption != ArchiveEncryption::none &&
        archive.m_encryption != ArchiveEncryption::traditional) {
        // No key is derived on the writing thread while other threads can: the files it writes
        // itself (larger, or no room left) wait for the helpers' keys, which they begin to derive
        // now.
        if (!archive.m_aesKeys)
            archive.m_aesKeys = std::make_unique<ZipAesKeyPool>();
        archive.m_aesKeys->WaitForHelpers();
        archive.m_aesKeys->Serve(archive.m_password.View(), static_cast<uint8_t>(archive.m_encryption));
    }
    const size_t limit = OpenFileLimit(kFullDepthDescriptors);
    std::unique_ptr<ArchiveAddAhead> ahead(new ArchiveAddAhead(*workers, std::move(shared), DepthFor(limit)));
    if (limit < kFullDepthDescriptors)
        ahead->m_openAhead = std::min(DescriptorBudget(FreeDescriptors()).RoomForBatch(), ahead->Depth());
    return ahead;
}

size_t ArchiveAddAhead::DepthFor(size_t openFiles) {
    const size_t room = openFiles > kOtherDescriptors ? (openFiles - kOtherDescriptors) / (2 * kRunsAtOnce) : 0;
    return std::clamp(room > 0 ? room - 1 : 0, kMinDepth, kDepth);
}

ArchiveAddAhead::ArchiveAddAhead(ZipDeflateWorkers& workers, std::shared_ptr<Shared> shared, size_t depth)
    : m_workers(workers), m_shared(std::move(shared)), m_ring(depth + 1), m_openAhead(depth) {}

ArchiveAddAhead::~ArchiveAddAhead() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->waiting = true;
    m_shared->wakeAt = 0;
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void ArchiveAddAhead::Queue(const ArchiveAddInfo& info, FileInFolder at) {
    // A slot's job is made once and used again: the worker that did its last round is done with
    // it (it was taken only once done), and its file, if still open, closes now.
    std::shared_ptr<Job>& slot = m_ring[m_queued++ % m_ring.size()];
    if (!slot)
        slot = std::make_shared<Job>();
    Job& job = *slot;
    job.info = info;
    job.at = std::move(at);
    job.info.openedSource = nullptr;
    job.info.prepared = nullptr;
    job.Release(*m_shared);
    {
        std::lock_guard lock(m_shared->mutex);
        job.state = Job::State::Queued;
    }
    job.order = m_queued - 1;
    m_workers.SubmitTask([shared = m_shared, job = slot](ZipWriteCache& cache) { TestJob(*shared, job, cache); },
                         m_queued % kWakeBatch == 0);
}

void ArchiveAddAhead::LimitHeldBytes(uint64_t bytes) { m_shared->heldLimit = bytes; }

void ArchiveAddAhead::LimitDepth(size_t depth) { m_ring.resize(std::clamp<size_t>(depth, 1, Depth()) + 1); }

void ArchiveAddAhead::WhenAWorkerBegins(std::function<void(const std::string& sourcePath)> hook) {
    m_shared->workerBegins = std::move(hook);
}

bool ArchiveAddAhead::CallerWaits() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->waiting;
}

// The room freed goes to the files waiting for it, in their order, as far as it reaches. Called
// by the caller only (between its adds: a paused run sets no worker on), with the lock held.
void ArchiveAddAhead::GiveRoom(std::unique_lock<std::mutex>& lock) {
    Shared& shared = *m_shared;
    std::vector<std::shared_ptr<Job>> room;
    while (!shared.waitingForRoom.empty()) {
        Job& next = *shared.waitingForRoom.front();
        const uint64_t held = HeldFor(next.file.tested.file.size);
        if (!shared.Hold(held))
            break;
        next.held = held;
        next.state = Job::State::Making;
        room.push_back(std::move(shared.waitingForRoom.front()));
        shared.waitingForRoom.pop_front();
    }
    if (room.empty())
        return;
    lock.unlock();
    for (auto& job : room)
        m_workers.SubmitTask([shared = m_shared, job](ZipWriteCache& cache) { MakeJob(*shared, job, cache); }, false);
    m_workers.WakeForTasks();
    lock.lock();
}

ArchiveAddAhead::File& ArchiveAddAhead::Take() {
    if (m_taken > 0)
        m_ring[(m_taken - 1) % m_ring.size()]->Release(*m_shared);  // the file taken last
    Job& head = *m_ring[m_taken % m_ring.size()];
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    // A file still waiting for room when its turn comes is the caller's to write, in blocks on
    // every worker (all room is then held by files behind it, made before it was tested).
    const auto takeWaiting = [&] {
        if (head.state == Job::State::Dropped) {
            head.state = Job::State::Done;
            head.file.untested = true;
        }
        if (head.state != Job::State::Waiting)
            return;
        std::erase_if(shared.waitingForRoom, [&head](const auto& job) { return job.get() == &head; });
        head.state = Job::State::Done;
    };
    takeWaiting();
    GiveRoom(lock);
    if (head.state != Job::State::Done) {
        // Every file is opened, tested and made on a worker: the caller only writes, and waits for
        // the file it needs next while the workers go on with those behind it.
        m_workers.WakeForTasks();
        shared.waiting = true;
        shared.wakeAt = std::min(head.order + kWakeBatch - 1, m_queued - 1);
        while (head.state != Job::State::Done) {
            shared.changed.wait(lock);
            takeWaiting();
            GiveRoom(lock);
        }
        shared.waiting = false;
    }
    ++m_taken;
    return head.file;
}

bool ArchiveAddAhead::GiveBackDescriptors() {
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    // the jobs no worker has begun go first, so that none begins while those running end
    bool held = DropOpenJobs();
    shared.waiting = true;
    shared.wakeAt = 0;
    shared.changed.wait(lock, [&shared] { return shared.running == 0; });
    shared.waiting = false;
    held = DropOpenJobs() || held;
    m_openAhead = std::max<size_t>(1, std::min(m_openAhead, m_queued - m_taken) / 2);
    return held;
}

bool ArchiveAddAhead::DropOpenJobs() {
    Shared& shared = *m_shared;
    shared.waitingForRoom.clear();
    bool held = false;
    for (size_t k = m_taken; k < m_queued; ++k) {
        Job& job = *m_ring[k % m_ring.size()];
        using State = Job::State;
        // a file made holds no descriptor of its own, nor does one whose open failed
        const bool holdsNone = job.state == State::Done && !job.file.tested.file.fd.IsOpen();
        if (job.state == State::Running || job.state == State::Dropped || holdsNone)
            continue;
        held = job.file.tested.file.fd.IsOpen() || held;
        job.Release(shared);
        job.at = {};
        job.state = State::Dropped;
    }
    return held;
}

}  // namespace platform
