#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/ThreadHeap.h"

namespace {

// Where each block is put, so that the compiler keeps its allocation.
void* volatile g_lastBlock = nullptr;

}  // namespace

// A worker that takes and frees buffers of the sizes a backup uses (a deflate block, a small file's
// room, a large file's read buffer) gets them from its own heap, where a freed buffer's pages serve
// the next one, rather than from mappings made, faulted in and dropped for each buffer.
TEST(ThreadHeap, AWorkersLargeBuffersComeFromItsHeap) {
    bool set = false;
    int mapped = 0;
    std::thread worker([&] {
        set = platform::SetWorkerHeapGrowth();
        if (!set)
            return;
        const size_t sizes[] = {256 * 1024, 4096, 1024 * 1024 + 4096, 8 * 1024 * 1024};
        for (int i = 0; i < 16; ++i) {
            const size_t size = sizes[i % 4];
            const size_t mappedBefore = mallinfo2().hblks;
            void* block = std::malloc(size);
            std::memset(block, i, size);
            g_lastBlock = block;
            if (mallinfo2().hblks > mappedBefore)
                ++mapped;
            std::free(block);
        }
    });
    worker.join();
    if (!set)
        GTEST_SKIP() << "the heap is not the C library's (a sanitizer's build)";
    EXPECT_EQ(mapped, 0) << "buffers were mapped on their own";
}
