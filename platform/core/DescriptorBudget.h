#pragma once
// The descriptors the files waiting for their names may hold (NamingBatches), out of those free as
// the batches began: an unnamed file holds at most kPerFile of them (its own and its folder's,
// which files made in one folder may share; a file under a temporary name its folder's) until it
// is named.
//
// The contract:
// - Left: what is always left to the rest of the process (the writer's helpers and the files they
//   hold ahead of their turn, the archive, the program's other threads): half of what was free at
//   the start, up to half of kLeft.
// - RoomForBatch: the files a batch begun now may hold: what is free less what is left, where that
//   is half of what is free up to kLeft (never less than Left), at kPerFile a file; at least one,
//   so that at the lowest limits the batches go one file at a time rather than not at all.
// - RoomForAnother: whether one more file may be taken beside Left; where not, the writer waits
//   until files held are named (or none is held).
// Take and GiveBack count the files taken and named; the counts may come from different threads
// (the figures are only what this object was told, never counted anew).

#include <atomic>
#include <cstddef>

namespace platform {

class DescriptorBudget {
public:
    static constexpr size_t kPerFile = 2;
    static constexpr size_t kLeft = 1536;

    explicit DescriptorBudget(size_t freeAtStart);

    // Free at the start less what the files taken and not given back hold.
    size_t Free() const;
    size_t Left() const { return m_left; }
    size_t RoomForBatch() const;
    bool RoomForAnother() const { return Free() >= m_left + kPerFile; }
    bool NoneHeld() const { return m_held.load(std::memory_order_relaxed) == 0; }

    void Take(size_t files) { m_held.fetch_add(files * kPerFile, std::memory_order_relaxed); }
    void GiveBack(size_t files) { m_held.fetch_sub(files * kPerFile, std::memory_order_relaxed); }

private:
    const size_t m_freeAtStart;
    const size_t m_left;
    std::atomic<size_t> m_held{0};  // descriptors the files taken and not given back hold
};

}  // namespace platform
