#pragma once
// How a catalogue folder's own memory grows (its list nodes, its texts): chunks doubling from 4 KiB
// up to 4 MiB, two huge pages. A small folder (the scan's scratch folder holds one directory) takes
// little; a large one ends in chunks the kernel can give huge pages, of which the last is the most
// that lies unused.

#include <algorithm>
#include <cstddef>

namespace projects {

// The size of the chunk after one of `lastSize` bytes (0: the first chunk), holding at least `atLeast`.
inline size_t NextChunkSize(size_t lastSize, size_t atLeast) {
    constexpr size_t kFirst = size_t{4} << 10;
    constexpr size_t kLargest = size_t{4} << 20;
    return std::max(lastSize == 0 ? kFirst : std::min(lastSize * 2, kLargest), atLeast);
}

}  // namespace projects
