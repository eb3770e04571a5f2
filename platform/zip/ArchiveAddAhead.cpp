#include "platform/zip/ArchiveAddAhead.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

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
    bool stopping = false;            // jobs not begun are dropped
};

struct ArchiveAddAhead::Job {
    enum class State { Queued, Running, Done };
    ArchiveAddInfo info;
    FileInFolder at;
    File file;
    uint64_t held = 0;            // of Shared::held
    State state = State::Queued;  // guarded by Shared::mutex

    // What the caller is done with: the file made, closed, its bytes given back.
    void Release(Shared& shared) {
        file.tested.file.fd.Reset();
        file.tested.at = {};
        file.prepared.reset();
        shared.held -= held;
        held = 0;
    }
};

namespace {

// Sleeping workers are woken for this many queued files at a time (one wake-up per file costs a
// context switch per file), and at once when the caller waits.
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
// deflating's cost).
uint64_t HeldBy(ZipPreparedEntry& made) {
    std::vector<uint8_t>& deflated = made.deflated.data.bytes;
    if (deflated.size() < deflated.capacity() / 4 * 3)
        deflated.shrink_to_fit();
    return deflated.capacity() + made.stored.data.bytes.capacity();
}

// On a worker: the open test as ExclusiveReadAhead makes it (the open in its folder, the
// write-lock test, the stat and the head read), then a file of at most kLargerFile read and
// compressed while the bytes held leave room for it (a larger one the caller writes faster
// itself, in blocks on every worker).
void Run(ArchiveAddAhead::Job& job, ArchiveAddAhead::Shared& shared, ZipWriteCache& cache) {
    ExclusiveReadAhead::Tested& tested = job.file.tested;
    tested.path = job.info.sourcePath;
    tested.at = std::move(job.at);
    ExclusiveReadAhead::Test(tested);
    if (!tested.status)
        return;
    const uint64_t size = tested.file.size;
    const uint64_t held = HeldFor(size);
    if (size > ArchiveAddAhead::kLargerFile || !shared.Hold(held))
        return;
    job.held = held;
    std::shared_ptr<ZipPreparedEntry> made = Prepare(job.info, tested.file, shared, cache);
    tested.file.fd.Reset();  // read: the add needs it no more
    // The room it does not use goes to the files behind it: a file that compresses well holds
    // its compressed bytes, not twice its size.
    if (const uint64_t holds = HeldBy(*made); holds < held) {
        shared.held -= held - holds;
        job.held = holds;
    }
    job.file.prepared = std::move(made);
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
    return std::unique_ptr<ArchiveAddAhead>(new ArchiveAddAhead(*workers, std::move(shared)));
}

ArchiveAddAhead::ArchiveAddAhead(ZipDeflateWorkers& workers, std::shared_ptr<Shared> shared)
    : m_workers(workers), m_shared(std::move(shared)), m_ring(kDepth + 1) {}

ArchiveAddAhead::~ArchiveAddAhead() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->waiting = true;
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
    m_workers.SubmitTask(
        [shared = m_shared, job = slot](ZipWriteCache& cache) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping || job->state != Job::State::Queued)
                    return;  // dropped
                job->state = Job::State::Running;
                ++shared->running;
            }
            if (shared->workerBegins)
                shared->workerBegins(job->info.sourcePath);
            Run(*job, *shared, cache);
            std::lock_guard lock(shared->mutex);
            --shared->running;
            job->state = Job::State::Done;
            if (shared->waiting)
                shared->changed.notify_all();
        },
        m_queued % kWakeBatch == 0);
}

void ArchiveAddAhead::LimitHeldBytes(uint64_t bytes) { m_shared->heldLimit = bytes; }

void ArchiveAddAhead::WhenAWorkerBegins(std::function<void(const std::string& sourcePath)> hook) {
    m_shared->workerBegins = std::move(hook);
}

bool ArchiveAddAhead::CallerWaits() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->waiting;
}

ArchiveAddAhead::File& ArchiveAddAhead::Take() {
    if (m_taken > 0)
        m_ring[(m_taken - 1) % m_ring.size()]->Release(*m_shared);  // the file taken last
    Job& head = *m_ring[m_taken % m_ring.size()];
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    if (head.state != Job::State::Done) {
        // Every file is opened, tested and made on a worker: the caller only writes, and waits for
        // the file it needs next while the workers go on with those behind it.
        m_workers.WakeForTasks();
        shared.waiting = true;
        shared.changed.wait(lock, [&head] { return head.state == Job::State::Done; });
        shared.waiting = false;
    }
    ++m_taken;
    return head.file;
}

}  // namespace platform
