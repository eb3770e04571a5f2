#include "platform/zip/ZipExtractWorkers.h"

#include <utility>

#include "platform/core/FileSystem.h"
#include "platform/core/Flush.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipEntryReader.h"

namespace platform::zip {

std::unique_ptr<ZipExtractWorkers> ZipExtractWorkers::Start(ZipVolumeSource& source, unsigned threads,
                                                            ZipPosition central, std::string_view password,
                                                            size_t bufferSize) {
    if (threads < 2)
        return nullptr;
    std::unique_ptr<ZipExtractWorkers> workers(new ZipExtractWorkers(central, password, bufferSize, threads));
    for (unsigned i = 0; i < threads; ++i) {
        std::unique_ptr<ZipVolumeSource> reader = source.HelperReader();
        if (!reader)
            return nullptr;
        workers->m_readers.push_back(std::move(reader));
    }
    workers->m_last.resize(workers->m_readers.size());
    for (size_t i = 0; i < workers->m_readers.size(); ++i) {
        auto thread = std::make_unique<FunctionThread>(
            [w = workers.get(), r = workers->m_readers[i].get(), l = &workers->m_last[i]] { return w->Work(*r, *l); });
        if (!thread->Create())
            break;  // fewer helpers do the same work
        thread->Resume();
        workers->m_threads.push_back(std::move(thread));
    }
    if (workers->m_threads.empty())
        return nullptr;
    return workers;
}

ZipExtractWorkers::ZipExtractWorkers(ZipPosition central, std::string_view password, size_t bufferSize,
                                     unsigned threads)
    : m_central(central),
      m_password(password),
      m_bufferSize(bufferSize),
      m_asked(threads),
      m_owner(Thread::CurrentHandle()) {}

bool ZipExtractWorkers::Serve(unsigned threads, size_t bufferSize) const {
    return threads == m_asked && bufferSize == m_bufferSize && Thread::CurrentHandle() == m_owner;
}

bool ZipExtractWorkers::Settle() {
    std::vector<std::unique_ptr<ZipExtractJob>> disposed;
    std::vector<LastFolder> last(m_last.size());
    bool held = false;
    {
        std::unique_lock lock(m_mutex);
        held = m_busy > 0 || !m_queue.empty() || !m_disposed.empty();
        m_queue.clear();  // their jobs belong to the extraction that ends
        m_settling = true;
        m_moved.wait(lock, [this] { return m_busy == 0; });
        m_settling = false;
        disposed.swap(m_disposed);
        // the next extraction looks its folders up afresh (each helper keeps its own slot)
        for (size_t i = 0; i < m_last.size(); ++i) {
            held = held || m_last[i].opened;
            last[i] = std::exchange(m_last[i], {});
        }
    }
    // what the extraction opened is closed by the time it returns
    held = held || !disposed.empty();
    for (auto& done : disposed) {
        done->Empty();
        m_spare.push_back(std::move(done));
    }
    return held;
}

ZipExtractWorkers::~ZipExtractWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_queued.notify_all();
    for (auto& thread : m_threads)
        thread->Wait();
}

void ZipExtractWorkers::Queue(ZipExtractJob& job, bool urgent) {
    {
        std::lock_guard lock(m_mutex);
        if (urgent)
            m_queue.push_front(&job);
        else
            m_queue.push_back(&job);
    }
    m_queued.notify_one();
}

bool ZipExtractWorkers::Follow(ZipExtractJob& job, Known& known, std::vector<uint32_t>& steps, bool whole) {
    std::unique_lock lock(m_mutex);
    m_followed = &job;
    m_followedWhole = whole;
    m_followedEnded = job.finished;
    m_endedSince = 0;
    // a helper wakes this wait before it pauses, so the pause is seen once one does
    m_moved.wait(lock, [&] {
        if (job.finished || (!whole && (job.opened != known.opened || job.steps.size() > known.steps)))
            return true;
        return m_owner.IsValid() && m_owner.SuspendCount() > 0 && !m_owner.IsCancelRequested();
    });
    // no helper wakes this thread until it follows a job again, and a job it is done with (which
    // may come back as another) is never taken for the one followed
    m_followed = nullptr;
    if (!job.finished && job.opened == known.opened && job.steps.size() == known.steps)
        return false;
    steps.insert(steps.end(), job.steps.begin() + static_cast<std::ptrdiff_t>(known.steps), job.steps.end());
    known = {job.opened, job.finished, job.steps.size()};
    return true;
}

template <class Change>
bool ZipExtractWorkers::Move(const ZipExtractJob& job, Change&& change) {
    bool followed;
    bool stop;
    {
        std::lock_guard lock(m_mutex);
        change();
        followed = m_settling && m_busy == 0;
        if (m_followed == &job && !job.finished)
            followed = followed || !m_followedWhole;  // a step of a job followed buffer by buffer
        if (job.finished && m_followed) {  // this move ended the job
            if (m_followed == &job)
                m_followedEnded = true;
            else
                ++m_endedSince;
            if (m_followedEnded)
                followed = followed || !m_followedWhole || m_endedSince >= kEndsPerWake || m_queue.empty();
        }
        stop = m_stop || m_settling;
    }
    if (followed)
        m_moved.notify_one();
    return stop;
}

void ZipExtractJob::Empty() {
    out.Discard();
    folder.reset();
    file.Reset();
    root.reset();
    parent.clear();
    held = {};
    mode = 0;
    umask.reset();
    durability = AtomicFile::Durability::replaceSafe;
    owner.reset();
    steps.clear();
    opened = false;
    quietClose = false;
    finished = false;
    failure = nullptr;
}

std::unique_ptr<ZipExtractJob> ZipExtractWorkers::NewJob() {
    if (m_spare.empty()) {
        std::lock_guard lock(m_mutex);
        m_spare.swap(m_emptied);
    }
    if (m_spare.empty())
        return std::make_unique<ZipExtractJob>();
    std::unique_ptr<ZipExtractJob> job = std::move(m_spare.back());
    m_spare.pop_back();
    return job;
}

void ZipExtractWorkers::Dispose(std::unique_ptr<ZipExtractJob> job) {
    std::lock_guard lock(m_mutex);
    m_disposed.push_back(std::move(job));  // no wake-up: the next helper to look takes it
}

int ZipExtractWorkers::Work(ZipVolumeSource& reader, LastFolder& last) {
    std::vector<std::unique_ptr<ZipExtractJob>> disposed;
    for (;;) {
        for (const auto& done : disposed)
            done->Empty();  // outside the lock: the closes are system calls
        ZipExtractJob* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            if (!disposed.empty()) {
                for (auto& done : disposed)
                    m_emptied.push_back(std::move(done));
                disposed.clear();
                if (--m_busy == 0 && m_settling)
                    m_moved.notify_one();
            }
            disposed.swap(m_disposed);
            if (!disposed.empty()) {
                ++m_busy;  // until they are emptied
                if (m_queue.empty() && !m_stop)
                    continue;
            }
            m_queued.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return 0;
            job = m_queue.front();
            m_queue.pop_front();
            ++m_busy;
        }
        Extract(reader, *job, last);
    }
}

void ZipExtractWorkers::TakeFolder(ZipExtractJob& job, LastFolder& last) {
    if (job.folder || !job.root)
        return;
    // A folder made earlier, looked up afresh for each run of files into it: a link put in its
    // place meanwhile is refused. The files of one run share the folder looked up, held open from
    // the look-up to their names as one file's own would be. Another folder put at its name (the
    // one made moved away) is not written in: the calling thread meets it.
    if (last.opened && last.root == job.root && last.parent == job.parent && last.opened->Identity() == job.held) {
        job.folder = last.opened;
    } else if (Result<UniqueFd> folder = job.root->OpenFolder(job.parent)) {
        std::shared_ptr<const TargetFolder> held = TargetFolder::Hold(std::move(*folder));
        last.opened = held->Identity().IsKnown() && held->Identity() == job.held ? held : nullptr;
        last.root = job.root;
        last.parent = job.parent;
        job.folder = last.opened;
    } else {
        last.opened.reset();
    }
    job.root.reset();
}

bool ZipExtractWorkers::OpenFile(ZipExtractJob& job) {
    // without its folder the entry is not opened, and the calling thread extracts it at its turn
    if (!job.folder)
        return false;
    job.quietClose = job.folder->ClosesQuietly();
    // a file with no bit of the umask in its mode may be made with it (AtomicFile::OpenIn)
    const bool madeWithMode = job.umask && (job.mode & *job.umask) == 0;
    return job.out.OpenIn(std::move(job.folder), job.target, job.mode, job.durability, madeWithMode);
}

std::exception_ptr ZipExtractWorkers::Write(ZipVolumeSource& reader, ZipExtractJob& job, bool flushEach) {
    try {
        const ZipEntryRecord& e = job.record;
        ReadEntryData(
            reader, e, m_central, m_password, m_bufferSize,
            [&](size_t size) {
                if (Move(job, [&] { job.steps.push_back(static_cast<uint32_t>(size)); }))
                    throw CZipException(CZipException::abortedAction);
                if (m_owner.IsValid() && m_owner.SuspendCount() > 0) {
                    // the calling thread may follow another job: woken (after its test of the
                    // pause, which the lock orders) to reach its own checkpoint
                    { std::lock_guard lock(m_mutex); }
                    m_moved.notify_one();
                    m_owner.HelperCheckpoint();
                }
            },
            [&job](const uint8_t* data, size_t size) {
                if (!job.out.Write(std::string_view(reinterpret_cast<const char*>(data), size)))
                    throw CZipException(CZipException::fileError, job.out.GetError());
            });
        // complete but for its name, which the calling thread gives at the entry's turn
        job.out.SetModificationTime(e.ModificationTime());
        if (job.owner)
            job.out.SetOwner(*job.owner);
        if ((flushEach && !job.out.FlushData()) || !job.out.FinishWriting())
            throw CZipException(CZipException::fileError, job.out.GetError());
    } catch (...) {
        return std::current_exception();  // handed to the calling thread as it is
    }
    return nullptr;
}

void ZipExtractWorkers::Extract(ZipVolumeSource& reader, ZipExtractJob& job, LastFolder& last) {
    TakeFolder(job, last);
    const bool opened = OpenFile(job);
    if (!opened)
        last.opened.reset();  // the folder may be gone: the next file looks it up again
    // A file whose name flushes it first (one that will replace a file, or any on a file system
    // whose flush may not reach the disk: AtomicFile's rule) is flushed here, on the helpers,
    // several at once (their journal commits shared), rather than by the calling thread as it
    // names it; a name taken only later is met there (Commit flushes then). Files named in
    // batches are flushed by their naming, a batch at a time.
    const bool flushEach = opened && job.durability == AtomicFile::Durability::replaceSafe &&
                           (job.out.FlushesBeforeItsName() || job.out.TargetExists());
    Move(job, [&] { job.opened = opened; });
    std::exception_ptr failure = opened ? Write(reader, job, flushEach) : nullptr;
    Move(job, [&] {
        job.failure = std::move(failure);  // the helper keeps no hold on it
        job.finished = true;
        --m_busy;
    });
}

}  // namespace platform::zip
