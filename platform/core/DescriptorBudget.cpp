/*
 * Sizes batches of files from a running count of descriptors.
 */
#include "platform/core/DescriptorBudget.h"

#include <algorithm>

namespace platform {

DescriptorBudget::DescriptorBudget(size_t freeAtStart)
    : m_freeAtStart(freeAtStart), m_left(std::min(kLeft / 2, freeAtStart / 2)) {}

size_t DescriptorBudget::Free() const {
    const size_t held = m_held.load(std::memory_order_relaxed);
    // More held than was free gives 0 rather than wrapping round.
    return m_freeAtStart > held ? m_freeAtStart - held : 0;
}

size_t DescriptorBudget::RoomForBatch() const {
    const size_t free = Free();
    // With 4000 free at the start and none held, m_left is 768 but left is 1536: (4000 - 1536) / 2
    // = 1232 files.
    const size_t left = std::max(m_left, std::min(kLeft, free / 2));
    return std::max<size_t>(1, free > left ? (free - left) / kPerFile : 0);
}

}  // namespace platform
