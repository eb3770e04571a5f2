#pragma once
// The open test (OpenExclusiveRead) of the files a reader will take next, run on a helper thread
// while the reader works on the files before them: for a run of small files the opens, lock tests,
// stats, first reads and closes overlap the compression of the file in hand instead of adding to it.
//
// One thread, the owner, queues paths and takes their outcomes, in the order queued; the helper only
// tests. At most `depth` files are queued and not taken at once, so a file is tested at most that many
// files before it is taken, and at most `depth` + 1 files are open. A taken file stays open, and its
// outcome unchanged, until the owner's next Take; the helper closes it when its slot comes round
// again. The helper sleeps while it has nothing to test and wakes for half a ring of paths at a time,
// or at once when the owner waits for it, so the hand-over costs no system call per file.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/ExclusiveOpen.h"

namespace platform {

class ExclusiveReadAhead {
public:
    // What the open test said of one queued path: as OpenExclusiveRead(path, file, &step) would.
    struct Tested {
        std::string path;
        FileInFolder at;  // where it is opened; no folder: by its path
        Status status;
        ExclusiveReadStep step = ExclusiveReadStep::Open;
        ExclusiveReadFile file;
    };

    static constexpr size_t kDefaultDepth = 64;

    // depth: 1 or more. The helper thread starts here.
    explicit ExclusiveReadAhead(size_t depth = kDefaultDepth);
    // Stops the helper once the test in hand is done; every file still open is closed.
    ~ExclusiveReadAhead();
    ExclusiveReadAhead(const ExclusiveReadAhead&) = delete;
    ExclusiveReadAhead& operator=(const ExclusiveReadAhead&) = delete;

    // Whether one more path may be queued now.
    bool HasRoom() const;
    // Queues a path to test, opened in a folder opened before when `at` has one; only when HasRoom().
    void Queue(std::string path, FileInFolder at = {});
    // Paths queued and not yet taken.
    size_t Pending() const;
    // The outcome of the earliest path queued and not taken, waiting for the helper if it has not
    // tested it yet; only when Pending() > 0. Valid until the next Take or the end of this object.
    Tested& Take();

    // The open test of slot.path (at slot.at) into slot, closing the file it held first: what the helper makes
    // of each path (others that test ahead make theirs the same way).
    static void Test(Tested& slot);

private:
    void Work();

    std::vector<Tested> m_slots;  // depth + 1: the one taken last is still its owner's
    size_t m_wakeAt;  // paths waiting that wake a sleeping helper

    // counts since the start, each written by one side: paths queued and outcomes taken by the
    // owner, paths tested by the helper
    std::atomic<size_t> m_queued{0};
    std::atomic<size_t> m_tested{0};
    size_t m_taken = 0;

    std::mutex m_lock;
    std::condition_variable m_helperWake;
    std::condition_variable m_ownerWake;
    std::atomic<bool> m_helperSleeping{false};
    std::atomic<bool> m_ownerWaiting{false};
    bool m_urgent = false;  // guarded by m_lock: the owner waits, test what is queued now
    std::atomic<bool> m_stop{false};  // set under m_lock, so that a sleeping helper sees it

    std::thread m_helper;
};

}  // namespace platform
