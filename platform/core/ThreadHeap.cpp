#include "platform/core/ThreadHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// A sanitizer brings its own allocator, whose memory this must leave alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLibraryHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kLibraryHeap = false;
#else
constexpr bool kLibraryHeap = true;
#endif
#else
constexpr bool kLibraryHeap = true;
#endif

// How far a heap grows at a time, and the largest block taken from a heap (the most the library
// accepts: half an arena's range).
constexpr size_t kHeapGrowth = size_t{32} << 20;
// The range the library reserves for each heap of an arena other than the main thread's, aligned
// on its own size.
constexpr uintptr_t kArenaRange = uintptr_t{64} << 20;

void SetHeapGrowth() {
    mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowth));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapGrowth));
}

}  // namespace

bool ThreadHeapOnHugePages() {
    if constexpr (!kLibraryHeap)
        return false;
    static std::once_flag once;
    std::call_once(once, SetHeapGrowth);
    void* probe = std::malloc(1);
    if (!probe)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(probe);
    std::free(probe);
    // The main thread's heap lies below the program break, and is not one of those ranges.
    if (at < reinterpret_cast<uintptr_t>(sbrk(0)))
        return false;
    const uintptr_t heap = at & ~(kArenaRange - 1);
    // false where huge pages are not built into the kernel
    return madvise(reinterpret_cast<void*>(heap), kArenaRange, MADV_HUGEPAGE) == 0;
}

void ReturnFreeHeapMemory() {
    if constexpr (kLibraryHeap)
        malloc_trim(0);
}

}  // namespace platform
