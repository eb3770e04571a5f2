#pragma once
// Files added ahead on the archive's workers. The caller names, in order, the files it will add
// next; a worker makes the open test of each (OpenExclusiveRead, as ExclusiveReadAhead does: the
// open in its folder, the write-lock test, the stat and the head read), and reads a file that
// passed at once, with its head, and compresses (and encrypts, its key derived there) it into
// memory, once the bytes held by the files made ahead leave room for it; files up to
// kLargerFile, each deflated in one call, as the writing thread deflates a file of that size, so
// that its bytes are the same whoever made it. The caller opens and reads none of the queued files
// itself: it waits for the one it needs next while the workers go on with those behind it, so
// the workers set the pace, and a worker the system holds up holds up only the writes behind its
// file (the others make up to Depth() files meanwhile). The caller takes the outcomes in turn and adds each
// file that passed with ArchiveAddFileWithInfo, the outcome's `prepared` in ArchiveAddInfo: the
// writing thread then writes the entry from memory, with the bytes, the progress, the pause
// checkpoints, the stop and the failures of an add that reads the file itself, at the same point;
// an archive made with 1 or N workers is the same. Room goes to the files in their order: a file
// tested while room is short, or while a file before it waits for room, waits (open) until the
// caller frees enough by taking the files before it, and is then made; so the workers stay on the
// files the caller needs next, not on files far ahead that fill the room. A file not made ahead
// (larger, or still waiting for room when its turn comes) is only tested and stays open for its add
// (openedSource), as ExclusiveReadAhead leaves it: the caller writes it, a larger one in blocks on
// every worker.
//
// Descriptors: each file open ahead holds its own and its folder's. Where the process may not hold
// the full depth's (a hard limit too low to raise the soft one to), no more files are open ahead
// than a batch of the descriptors free at the start allows (DescriptorBudget::RoomForBatch: half
// left to the rest of the process), down to one. A caller that finds none free (an open of its own, or a file the workers
// could not open for want of one) has the files ahead give theirs back (GiveBackDescriptors) and
// tries again, as the collect's listings and the restore's extraction do: the files ahead then
// come to it untested, for it to test at their turn, and fewer are open ahead from then on.
//
// The workers take only what the caller queued or gave room to, and the caller does either only
// between its adds, after their pause and stop checkpoints: a paused run holds its workers once
// they finished the files queued. Ending this object drops the files not begun and waits for those begun.
//
// Depth: while the writing thread stores a file larger than kLargerFile itself (its blocks on the
// workers), the workers make the small files behind it, as far as the queue reaches: 256 files
// last a few milliseconds of the workers, less than one such file of the writer's. So they do
// while the writing thread saves the catalogue before its first file: 1,536 files deep rather than
// 1,024, a run over 20,006 files took 1.5 % less; 2,048 gained no more and held 9 MiB more at
// the peak of a run over 200,006 (a queued file holds its head's 4 KiB and what it was made
// into, a few KiB). The queue is kDepth deep where the process may hold the descriptors it takes,
// for kRunsAtOnce such queues (the runs of several projects at once; raised to that where the hard
// limit allows, OpenFileLimit), and less, down to kMinDepth, where it may not.
//
// Memory: at most Depth() files queued and not yet taken (each taken file is held until the next
// Take), open while they wait unless made, so at most Depth() + 1 descriptors of files and those
// of their folders (shared by the files of one folder); the files made hold at most kAheadBytes
// (a file is made only once a little over twice its size is free for its two passes, and gives
// back what they do not use once made: a file that compresses well holds about its compressed
// size, a small one the room of its deflated bound, a few KiB: about 4 MiB for a full queue of
// them); plus each worker's deflate state, read buffer and the buffers it deflates a file whole
// in, grown to the largest it made (at most kLargerFile and its deflated bound: about 2.3 MiB in
// all): 41 MiB on 4 workers.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/ExclusiveReadAhead.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ZipWholeDeflate.h"

namespace platform {

namespace zip {
class ZipDeflateWorkers;
}  // namespace zip

class ArchiveAddAhead {
public:
    static constexpr size_t kDepth = 1536;
    static constexpr size_t kMinDepth = 256;
    // Queues the descriptors are shared by, and those left to the rest of the process (its files,
    // the folders the collect lists, the libraries' own), beyond the two a queued file may hold
    // (its own and its folder's).
    static constexpr size_t kRunsAtOnce = 4;
    static constexpr size_t kOtherDescriptors = 512;
    // The descriptors the full depth takes, and the depth the queue has where the process may
    // hold `openFiles` of them.
    static constexpr size_t kFullDepthDescriptors = kRunsAtOnce * 2 * (kDepth + 1) + kOtherDescriptors;
    static size_t DepthFor(size_t openFiles);
    static constexpr uint64_t kLargerFile = zip::kWholeDeflateLimit;
    static constexpr uint64_t kAheadBytes = 32 * 1024 * 1024;

    // One queued file's outcome.
    struct File {
        // The open test, as OpenExclusiveRead(path, file, &step) gave it; the file is still open
        // unless it was prepared (then read and closed).
        ExclusiveReadAhead::Tested tested;
        std::shared_ptr<const zip::ZipPreparedEntry> prepared;
        // Given back for want of descriptors before it was tested (GiveBackDescriptors): `tested`
        // holds nothing, and its open test is the caller's.
        bool untested = false;
    };

    // Null when the archive is not being written or has no workers (one core, or
    // ArchiveSetWorkerThreads(1)): the caller adds as without.
    static std::unique_ptr<ArchiveAddAhead> For(ArchiveObject& archive);
    ~ArchiveAddAhead();
    ArchiveAddAhead(const ArchiveAddAhead&) = delete;
    ArchiveAddAhead& operator=(const ArchiveAddAhead&) = delete;

    size_t Depth() const { return m_ring.size() - 1; }
    bool HasRoom() const { return m_queued - m_taken < std::min(Depth(), m_openAhead); }
    // A file to add later (sourcePath, nameInArchive, level, smartLevel, bufferSize, time and
    // attributes; openedSource and prepared are not read), opened in a folder opened before when
    // `at` has one (OpenExclusiveRead); only when HasRoom().
    void Queue(const ArchiveAddInfo& info, FileInFolder at = {});
    size_t Pending() const { return m_queued - m_taken; }
    // The earliest queued file not taken, once a worker made it; only when Pending() > 0. Valid
    // until the next Take or the end of this object.
    File& Take();
    // For a caller short of descriptors: the workers' files not taken are closed (those made stay
    // made) and come to the caller untested, and half as many are open ahead from now on. False
    // where none was open: nothing was given back.
    bool GiveBackDescriptors();

    // For the tests: a call on the worker that begins a file, before it makes it (set before the
    // first Queue); whether the caller waits in Take.
    void WhenAWorkerBegins(std::function<void(const std::string& sourcePath)> hook);
    bool CallerWaits() const;
    // For the tests: another limit than kAheadBytes, a shallower queue (set before the first Queue).
    void LimitHeldBytes(uint64_t bytes);
    void LimitDepth(size_t depth);

    struct Job;
    struct Shared;

private:
    ArchiveAddAhead(zip::ZipDeflateWorkers& workers, std::shared_ptr<Shared> shared, size_t depth);
    void GiveRoom(std::unique_lock<std::mutex>& lock);
    // GiveBackDescriptors' part: the jobs not taken that hold a file open, or will (not begun), set
    // aside untested, their room given back; whether one held a file.
    bool DropOpenJobs();

    zip::ZipDeflateWorkers& m_workers;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::shared_ptr<Job>> m_ring;  // Depth() + 1: the one taken last is still the caller's
    size_t m_queued = 0;
    size_t m_taken = 0;
    size_t m_openAhead;  // files queued and not taken at most: Depth(), or fewer short of descriptors
};

}  // namespace platform
