#include "platform/core/LargeBlocks.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Below this a block cannot hold a whole huge page.
constexpr size_t kHugePage = size_t{2} << 20;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t PageRounded(size_t bytes) {
    const size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* LargeBlockResource::do_allocate(size_t bytes, size_t alignment) {
    if (bytes < kMappedFrom)
        return ::operator new(bytes, std::align_val_t(alignment));
    // A mapping starts on a page, which is all the alignment any object asks for.
    if (alignment > PageSize())
        throw std::bad_alloc();
    const size_t length = PageRounded(bytes);
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // Only advice: where huge pages are off, or none is free, the block has ordinary pages.
    if (length >= kHugePage)
        madvise(block, length, MADV_HUGEPAGE);
    // The block is about to be filled: its pages are made in one call rather than one fault each
    // (faults are dear in a virtual machine). Where the kernel cannot, they come as they are touched.
    madvise(block, length, MADV_POPULATE_WRITE);
    return block;
}

void LargeBlockResource::do_deallocate(void* block, size_t bytes, size_t alignment) {
    if (!block)
        return;
    if (bytes < kMappedFrom)
        ::operator delete(block, bytes, std::align_val_t(alignment));
    else
        munmap(block, PageRounded(bytes));
}

bool LargeBlockResource::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
    return dynamic_cast<const LargeBlockResource*>(&other) != nullptr;
}

std::pmr::memory_resource* LargeBlocks() {
    static LargeBlockResource resource;
    return &resource;
}

}  // namespace platform
