#pragma once
// Helper threads that decompress entries of a one-file archive into their files while the
// calling thread reports and names earlier ones. A helper opens the file's folder (when the
// calling thread did not), creates the file without a name, writes it and sets its time, flushes
// it to the disk when its name holds a file already (which the new one replaces) unless its
// naming flushes it (the job's durability: files named in batches are flushed a batch at a
// time, each file where its file system's flush may not reach the disk), but never gives
// it its name: the calling thread does, in entry order, once it has told the progress
// callback about the entry as a one-thread extraction would, so that callers see the same
// callbacks, files and failures whatever the number of threads. The descriptors a named file
// leaves (its folder's, and its own where its close reports nothing) are closed by the helpers
// too, off the calling thread's path, and the emptied jobs come back to the calling thread for
// its next entries: their buffers are used again, and no thread frees what another one allocated
// (which makes the threads wait on each other's heaps). The helpers outlive one extraction: the
// next one from the same thread, with the same settings, takes them up where the last one settled
// them, rather than starting threads of its own.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileIdentity.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RootFolder.h"
#include "platform/core/Thread.h"
#include "platform/zip/ZipEntryRecord.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

// One entry's file as a helper writes it.
struct ZipExtractJob {
    // set by the calling thread before the job is queued
    ZipEntryRecord record;
    std::string target;  // the file's full path, its last part the name in `folder`
    // taken by the helper's open (shared with the files made in the same folder); when not set,
    // the helper opens `parent` below `root` (which must exist)
    std::shared_ptr<const TargetFolder> folder;
    std::shared_ptr<const RootFolder> root;
    std::string parent;
    FileIdentity held;  // what `parent` was when the calling thread opened it: it must still be that folder
    UniqueFd file;  // once named, where its close reports nothing (closed by a helper)
    FileMode mode = 0;
    // the process's umask where the extraction has read it: a file whose mode has none of its bits
    // may be made with that mode
    std::optional<FileMode> umask;
    // replaceSafe: a file that replaces one is flushed here; failureSafe: its naming flushes it
    AtomicFile::Durability durability = AtomicFile::Durability::replaceSafe;
    std::optional<AtomicFile::Owner> owner;  // given to the file before it is named
    // set by the helper, read through ZipExtractWorkers::Follow
    std::vector<uint32_t> steps;  // the size of each buffer written, in order
    bool opened = false;          // the file could be created
    bool quietClose = false;      // and its close reports nothing (CloseReportsNothing)
    bool finished = false;
    std::exception_ptr failure;  // once finished; only read when opened
    AtomicFile out;              // written and closed by the helper; the calling thread commits it

    // Closes what the job holds and leaves it as a new one, its buffers kept.
    void Empty();
};

class ZipExtractWorkers {
public:
    // What the calling thread has taken in of a job.
    struct Known {
        bool opened = false;
        bool finished = false;
        size_t steps = 0;
    };

    // Null when the source has no helper readers (an archive in volumes) or threads < 2. The
    // password's bytes must last as long as the workers.
    static std::unique_ptr<ZipExtractWorkers> Start(ZipVolumeSource& source, unsigned threads, ZipPosition central,
                                                    std::string_view password, size_t bufferSize);
    // Whether these workers serve an extraction by the calling thread with these settings.
    bool Serve(unsigned threads, size_t bufferSize) const;
    // Ends an extraction: jobs not begun are dropped, those begun are stopped (each after its
    // current buffer), and once it returns no helper touches a job queued so far and the jobs
    // disposed of are closed; the helpers then wait for the next extraction's jobs. An extraction
    // short of descriptors settles them too, and then queues its jobs again. Returns whether the
    // helpers held anything it let go of: a job, the folder they looked up last, a file named.
    bool Settle();
    // Stops the helpers (each after its current buffer) and waits for them; jobs not committed
    // are discarded by their owner.
    ~ZipExtractWorkers();
    ZipExtractWorkers(const ZipExtractWorkers&) = delete;
    ZipExtractWorkers& operator=(const ZipExtractWorkers&) = delete;

    // A job for the calling thread to fill and queue: one disposed of earlier, or a new one.
    std::unique_ptr<ZipExtractJob> NewJob();
    // The job must live until it is finished or the workers are gone. An urgent job (the one
    // the calling thread waits for) goes before those queued ahead of it.
    void Queue(ZipExtractJob& job, bool urgent);
    // A job the calling thread is done with (its file named or discarded): a helper destroys it,
    // closing what it holds open.
    void Dispose(std::unique_ptr<ZipExtractJob> job);
    // Waits until the job moves past what is known of it: true with known brought up to date
    // and the new steps appended to steps. False when the calling thread is one of ours and
    // was asked to pause: it should reach its checkpoint (the helpers wait at their next buffer).
    // With `whole`, only the job's end is waited for (a small file, whose steps are not worth a
    // wake-up each), and then until kEndsPerWake other jobs have ended too or none is left
    // queued: the calling thread names files faster than the helpers write them, so it takes
    // several at a wake-up rather than sleeping and waking for each.
    bool Follow(ZipExtractJob& job, Known& known, std::vector<uint32_t>& steps, bool whole = false);
    static constexpr size_t kEndsPerWake = 8;

private:
    // Made on the calling thread, which becomes m_owner.
    ZipExtractWorkers(ZipPosition central, std::string_view password, size_t bufferSize, unsigned threads);
    // The folder a helper looked up for its last job (`parent` below `root`), which the next jobs
    // into the same folder share until another is looked up or the extraction settles.
    struct LastFolder {
        std::shared_ptr<const RootFolder> root;
        std::string parent;
        std::shared_ptr<const TargetFolder> opened;
    };
    int Work(ZipVolumeSource& reader, LastFolder& last);
    void Extract(ZipVolumeSource& reader, ZipExtractJob& job, LastFolder& last);
    // The job's folder: the one the calling thread gave it, else `parent` below `root` looked up
    // (or shared with the last job's) while it is still the folder `held` tells; none where not.
    static void TakeFolder(ZipExtractJob& job, LastFolder& last);
    // Opens the job's file in its folder, unnamed; false where it has no folder or cannot be made.
    static bool OpenFile(ZipExtractJob& job);
    // Writes the entry's data into the job's file and finishes it but for its name; what was
    // thrown on the way, if anything.
    std::exception_ptr Write(ZipVolumeSource& reader, ZipExtractJob& job, bool flushEach);

    ZipPosition m_central;
    std::string_view m_password;
    size_t m_bufferSize;
    unsigned m_asked;      // the helpers asked for
    ThreadHandle m_owner;  // the calling thread, when it is one of ours
    // Changes the job under the lock and wakes the calling thread when it follows that job (or
    // settles the last job begun); returns whether the helper should stop the job.
    template <class Change>
    bool Move(const ZipExtractJob& job, Change&& change);

    std::mutex m_mutex;
    std::condition_variable m_queued;  // helpers wait here for jobs
    std::condition_variable m_moved;   // the calling thread waits here for the job it follows
    const ZipExtractJob* m_followed = nullptr;
    bool m_followedWhole = false;  // Follow's `whole`
    bool m_followedEnded = false;  // m_followed has ended (it is never looked at: the calling
                                   // thread may have destroyed it)
    size_t m_endedSince = 0;       // the other jobs ended since Follow began
    std::deque<ZipExtractJob*> m_queue;
    std::vector<std::unique_ptr<ZipExtractJob>> m_disposed;  // taken by the next helper that looks
    std::vector<std::unique_ptr<ZipExtractJob>> m_emptied;   // by the helpers, for NewJob
    std::vector<std::unique_ptr<ZipExtractJob>> m_spare;     // the calling thread's, taken from m_emptied
    size_t m_busy = 0;       // jobs taken by a helper and not yet finished, and disposed ones being emptied
    bool m_settling = false;  // Settle waits for m_busy to reach 0
    bool m_stop = false;
    std::vector<std::unique_ptr<ZipVolumeSource>> m_readers;
    std::vector<std::unique_ptr<FunctionThread>> m_threads;
    // each helper's, touched by it only while it counts in m_busy; Settle empties them
    std::vector<LastFolder> m_last;
};

}  // namespace platform::zip
