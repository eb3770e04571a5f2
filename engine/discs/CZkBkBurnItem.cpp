/*
 * Adds up the sizes of parts and decides whether a burn leaves too little room to keep the disc
 * open.
 */
#include "engine/discs/CZkBkBurnItem.h"

#include "common/FilesFolders.h"

namespace engine {

namespace {
constexpr uint64_t kUselessRoom = 10485760;
}

uint64_t SumOfPartSizes(const std::vector<CZkBkBurnItem>& parts) {
    uint64_t sum = 0;
    for (const CZkBkBurnItem& part : parts) {
        uint64_t size = 0;
        if (common::GetFileSize64(part.path, &size))
            sum = size > UINT64_MAX - sum ? UINT64_MAX : sum + size;
    }
    return sum;
}

bool ShouldFinalizeDisc(int64_t freeSpace, uint64_t batchBytes) {
    // A negative free space counts as 0, and a batch larger than the room leaves 0; both close the
    // disc.
    const uint64_t free = freeSpace > 0 ? static_cast<uint64_t>(freeSpace) : 0;
    const uint64_t left = batchBytes < free ? free - batchBytes : 0;
    return left <= kUselessRoom;
}

}  // namespace engine
