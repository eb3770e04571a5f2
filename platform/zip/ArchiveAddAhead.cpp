#include "platform/zip/ArchiveAddAhead.h"

#include <exception>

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

    std::mutex mutex;
    std::condition_variable changed;  // a job done while the caller waits
    unsigned running = 0;             // jobs a worker has begun and not finished
    bool waiting = false;             // the caller waits for a job, or for the running ones to end
    bool stopping = false;            // jobs not begun are dropped
};

struct ArchiveAddAhead::Job {
    enum class State { Queued, Running, Done };
    ArchiveAddInfo info;
    File file;
    State state = State::Queued;  // guarded by Shared::mutex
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
        // AES keys are derived here, on the worker: each entry's salt is its own.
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

// The open test as ExclusiveReadAhead makes it, then a small file read and compressed.
void Run(ArchiveAddAhead::Job& job, const ArchiveAddAhead::Shared& shared, ZipWriteCache& cache) {
    ExclusiveReadAhead::Tested& tested = job.file.tested;
    tested.path = job.info.sourcePath;
    ExclusiveReadAhead::Test(tested);
    if (!tested.status || tested.file.size > ArchiveAddAhead::kSmallFile)
        return;
    job.file.prepared = Prepare(job.info, tested.file, shared, cache);
    tested.file.fd.Reset();  // read: the add needs it no more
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
    return std::unique_ptr<ArchiveAddAhead>(
        new ArchiveAddAhead(*workers, *archive.m_writeCache, std::move(shared)));
}

ArchiveAddAhead::ArchiveAddAhead(ZipDeflateWorkers& workers, ZipWriteCache& ownCache, std::shared_ptr<Shared> shared)
    : m_workers(workers), m_ownCache(ownCache), m_shared(std::move(shared)), m_ring(kDepth + 1) {}

ArchiveAddAhead::~ArchiveAddAhead() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->waiting = true;
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void ArchiveAddAhead::Queue(const ArchiveAddInfo& info) {
    // A slot's job is made once and used again: the worker that did its last round is done with
    // it (it was taken), and its file, if still open, closes now.
    std::shared_ptr<Job>& slot = m_ring[m_queued++ % m_ring.size()];
    if (!slot)
        slot = std::make_shared<Job>();
    Job& job = *slot;
    job.info = info;
    job.info.openedSource = nullptr;
    job.info.prepared = nullptr;
    job.file.tested.file.fd.Reset();
    job.file.prepared.reset();
    job.state = Job::State::Queued;
    m_workers.SubmitTask(
        [shared = m_shared, job = slot](ZipWriteCache& cache) {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping || job->state != Job::State::Queued)
                    return;  // dropped, or made by the caller itself
                job->state = Job::State::Running;
                ++shared->running;
            }
            Run(*job, *shared, cache);
            std::lock_guard lock(shared->mutex);
            --shared->running;
            job->state = Job::State::Done;
            if (shared->waiting)
                shared->changed.notify_all();
        },
        m_queued % kWakeBatch == 0);
}

ArchiveAddAhead::File& ArchiveAddAhead::Take() {
    Job& job = *m_ring[m_taken++ % m_ring.size()];
    std::unique_lock lock(m_shared->mutex);
    if (job.state == Job::State::Queued) {
        // No worker has begun it (all busy, or short of cores): made here rather than waited for.
        job.state = Job::State::Running;
        lock.unlock();
        Run(job, *m_shared, m_ownCache);
        lock.lock();
        job.state = Job::State::Done;
    } else if (job.state == Job::State::Running) {
        m_workers.WakeForTasks();
        m_shared->waiting = true;
        m_shared->changed.wait(lock, [&job] { return job.state == Job::State::Done; });
        m_shared->waiting = false;
    }
    return job.file;
}

}  // namespace platform
