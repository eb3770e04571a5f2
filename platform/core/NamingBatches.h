#pragma once
// Names given to written files only once their data are on the disk, a batch at a time: a bulk
// writer (a restore's extraction) writes each file without a name (or under a temporary one) and
// hands it here whole; once a batch is complete, a helper thread flushes each file system the
// batch was written to once (syncfs), then gives the batch's files their names, each folder's in the
// order they came (a new name, or a rename over the file of that name; a large batch's folders in
// shares named side by side). So a power cut at any moment leaves
// each name holding the old file, the new one whole, or (a file that had none) nothing, never a
// torn file; and the writer goes on with the next batch while the last ones are flushed and named.
//
// Where the file system's flush is not known to reach the disk (SyncfsReachesTheDisk: FUSE, a
// network file system), the flushing helper flushes each of the batch's files on it instead, many
// at once (a FUSE server that serves several requests at a time passes them on together, and the
// disk below takes them in one commit; one that flushes its whole device for a file's flush, as
// ntfs-3g does, takes the files written before it along); a file whose flush fails is not named. After a batch's names the naming helper flushes each folder named in, and the last file
// named there again, whose flush takes the names before it to the disk where the file system's
// server lets a folder's flush go; the folders too many at once (NamesToFlush.h). Which files are
// flushed before their names is AtomicFile's rule (FlushesBeforeItsName); the batches only flush
// them ahead, together.
//
// Two helpers overlap: one flushes a batch while the other names the batch flushed before it (a
// name given over an old file frees the old file's blocks, which costs about what the flush does).
// The batch in hand goes to the flushing helper as soon as that one is idle and the batch holds
// `files` files or is older than `age`; while it is busy the batch grows, so that a slow flush is
// paid once for more files, until it holds `most` files, `bytes` bytes or as many files as the
// descriptors free allow (an unnamed file holds its own and its folder's until it is named): Add
// then waits for it. The descriptors free are shared with the rest of the process: part of them
// is left to it, the batches share the others (DescriptorBudget.h), and a batch that finds no room
// for one more file waits until files held before it are named: at a low limit of open files, down
// to one file at a time. At most three batches are held at once: the one in hand, the one flushed
// (or waiting for its names) and the one named. A batch's files are named grouped by folder, in
// shares side by side (NamingShares.h).
// Each name is looked at in its folder as it is given, and the path of each folder named in once
// after the batch's names: a file whose name does not hold it, or whose folder was moved away from
// its path meanwhile, is told as not named (NameNotHeld) wherever it went.
// A look of the naming helper that finds no descriptor free (a folder's path, the last file named
// in a folder flushed again) is made again once the writer, at its next wait for the batches, has
// given back what it holds (SetGiveBack: its own helpers' files written ahead); a writer that finds
// none free gives back what the batches hold (GiveBackDescriptors) and tries again: at the lowest
// limits the writer and the helpers take turns rather than fail files for descriptors the other
// held.
// A file that cannot be named (its file system's flush failed, or the name could not be given) is
// not named and is told through TakeFailures; Finish hands on the batch in hand, waits until every
// file is named, and flushes each file system written to again, so that the names are on the disk
// too. Files held when this object ends unfinished are discarded, never named.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/DescriptorBudget.h"
#include "platform/core/Error.h"
#include "platform/core/FileUtil.h"
#include "platform/core/UniqueFd.h"

namespace platform {

class NamingBatches {
public:
    // When a batch goes to the flushing helper. A batch's flush (syncfs) costs about the same
    // however few files it holds, and it runs beside the writing of the next batch. A batch goes
    // once it holds `files` files (a tenth to half a second of small files) or is `age` old, so
    // that names come steadily; while the helper still flushes the last one it grows, so that a
    // slow disk flushes more files at once rather than holding the writer back, up to `most` files
    // or `bytes` bytes, which keep the files held unnamed (three batches at most: the one filling,
    // the one flushed and the one named) within the memory and the descriptors a restore may take.
    struct Bounds {
        size_t files = 4096;
        size_t most = 16384;
        uint64_t bytes = uint64_t{256} << 20;
        std::chrono::milliseconds age{500};
        // The shares a batch's names over old files are given in side by side; 0: three where the
        // process has four cores or more, else one (on fewer, the threads only take the writer's).
        size_t namingShares = 0;
    };
    // A file that was not named, and why.
    struct Failure {
        std::string path;
        uint64_t bytes = 0;
        Error error;
    };

    // Raises the soft open-files limit to the hard one: each file waiting for its name holds
    // descriptors.
    explicit NamingBatches(Bounds bounds);
    ~NamingBatches();
    NamingBatches(const NamingBatches&) = delete;
    NamingBatches& operator=(const NamingBatches&) = delete;

    // Takes a file whose writing is finished (AtomicFile::FinishWriting), `bytes` long.
    void Add(AtomicFile file, uint64_t bytes);
    // Every file taken so far named or failed (the names not yet flushed), and the descriptors
    // they held closed.
    void NameAll();
    // NameAll, then each file system written to flushed again: the names are on the disk. The
    // error of the first flush that failed.
    Status Finish();
    // For a writer that found no descriptor free: NameAll, and the descriptors kept for Finish's
    // flush closed (Finish opens a folder of each file system again). False where this object held
    // no descriptor at all: nothing it could give back.
    bool GiveBackDescriptors();
    // What the writer gives back for a helper short of descriptors, besides what it handed on: the
    // descriptors its own helpers hold (files written ahead); called on the writer's thread at its
    // next wait for the batches after a helper asked. Null (the default): nothing more.
    void SetGiveBack(std::function<void()> giveBack);
    // The files not named since the last call, in the order they came.
    std::vector<Failure> TakeFailures();

    // The descriptors this process may still open, as far as this object knows: those free as it
    // began less those the files it holds hold (counting them anew lists every open one).
    size_t FreeDescriptors() const;
    // Those it leaves to the rest of the process at least (the writer's helpers and the files they
    // write ahead, the folders looked up): it holds no more than those free beside them.
    size_t DescriptorsLeft() const { return m_budget.Left(); }

    // For the tests: the batches handed to the helper so far.
    uint64_t Batches() const;

private:
    // A file system written to: a descriptor on it, and a folder of it for an error to name.
    struct FileSystem {
        UniqueFd fd;  // not open where no descriptor was free
        std::string folder;
    };
    struct Batch {
        std::vector<AtomicFile> files;
        std::vector<uint64_t> sizes;    // of each file
        std::vector<uint64_t> devices;  // of each file's file system
        uint64_t bytes = 0;
        std::chrono::steady_clock::time_point begun;
        size_t room = 0;  // files it may hold, by the descriptors free
        std::map<uint64_t, FileSystem> fileSystems;  // by device
        std::map<uint64_t, Error> unflushed;          // the file systems whose flush failed
        std::vector<uint8_t> fileUnflushed;           // by place: the file's own flush failed
    };

    // The device of the file system the file is written to.
    uint64_t DeviceOf(const AtomicFile& file);
    // The descriptor the batch's files on `device` are flushed through: the file system's own, else
    // one of those files'.
    static int FlushedThrough(const Batch& batch, uint64_t device);
    // Whether the batch must go now (Add waits for the flushing helper), or may go to it idle.
    bool Full(const Batch& batch) const;
    bool Ready(const Batch& batch) const;
    // Hands the batch in hand to the flushing helper, once it has passed on the one before.
    void HandOn(std::unique_lock<std::mutex>& lock);
    // The helpers: one flushes each batch handed on and passes it to the other, which names it.
    void Flush();
    // Flushes ahead, many at once, each file of the batch whose name would flush it
    // (AtomicFile::FlushesBeforeItsName: its file system's flush may not reach the disk).
    static void FlushEachFile(Batch& batch);
    void Work();
    void Name(Batch& batch);
    // Names the batch's files at `files` (the places of whole folders' files, in order) and looks
    // at each folder's path after its names; the files not named go to `failures` by their places.
    // Returns how many of them took the place of an old file.
    size_t NameShare(Batch& batch, const std::vector<size_t>& files, std::vector<std::pair<size_t, Failure>>& failures);
    // A look of the naming helper that opens a descriptor (`look`, giving a Status or a Result): where
    // it finds none free, those kept for Finish's flush and the batch's own on its file systems
    // (flushed by then) are closed, and it is made again once the writer has given back what it
    // holds, the writer waiting for it meanwhile.
    template <class Look>
    auto LookShort(Batch& batch, Look look) -> decltype(look());
    // The writer's wait for the helpers until `until` holds, giving back what a helper short of
    // descriptors asked for (LookShort) and not going on before it has looked again.
    template <class Until>
    void WriterWaits(std::unique_lock<std::mutex>& lock, Until until);

    const Bounds m_bounds;
    Batch m_filling;  // the writer's
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // the helpers wait here for a batch
    std::condition_variable m_done;  // the writer waits here for a batch passed on
    std::unique_ptr<Batch> m_handed;   // the flushing helper's, until the naming one takes it
    bool m_flushed = false;            // m_handed flushed: the naming helper may take it
    std::unique_ptr<Batch> m_naming;   // the naming helper's, until named
    size_t m_namingShares = 1;
    bool m_replacing = false;          // the naming helper's: most names of the last batch were not new links (an old file replaced, or a rename)
    bool m_stop = false;
    bool m_giveBackAsked = false;      // by a helper short of descriptors (LookShort)
    size_t m_asking = 0;               // helpers short of descriptors, until they have looked again
    uint64_t m_givenBack = 0;          // the times the writer gave back what a helper asked for
    std::function<void()> m_giveBack;  // see SetGiveBack
    uint64_t m_batches = 0;
    DescriptorBudget m_budget;         // the files taken and not yet named count against it
    std::vector<Failure> m_failures;
    Error m_unflushedNames;  // the first flush of a folder's names that failed
    std::map<uint64_t, FileSystem> m_written;  // every file system named in, for Finish
    std::thread m_flusher;
    std::thread m_namer;
};

}  // namespace platform
