#include "platform/core/ThreadHeap.h"

#include <malloc.h>

#include <cstddef>
#include <mutex>

#include "platform/core/Sanitizers.h"

namespace platform {

namespace {

// A sanitizer brings its own allocator, whose memory this must leave alone.
#if defined(QB_ADDRESS_SANITIZER) || defined(QB_THREAD_SANITIZER) || defined(QB_MEMORY_SANITIZER)
constexpr bool kLibraryHeap = false;
#else
constexpr bool kLibraryHeap = true;
#endif

// How far a heap grows at a time, and the largest block taken from a heap (the most the library
// accepts: half an arena's 64 MiB range).
constexpr size_t kHeapGrowth = size_t{32} << 20;

void SetHeapGrowth() {
    mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowth));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapGrowth));
}

}  // namespace

bool SetWorkerHeapGrowth() {
    if constexpr (!kLibraryHeap)
        return false;
    static std::once_flag once;
    std::call_once(once, SetHeapGrowth);
    return true;
}

void ReturnFreeHeapMemory() {
    if constexpr (kLibraryHeap)
        malloc_trim(0);
}

}  // namespace platform
