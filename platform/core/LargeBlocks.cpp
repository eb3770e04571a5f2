#include "platform/core/LargeBlocks.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t PageRounded(size_t bytes) {
    const size_t page = PageSize();
    return (bytes + page - 1) / page * page;
}

// A block that can hold a huge page starts on one, so that where the kernel gives every mapping
// huge pages (transparent_hugepage "always") it can from the block's first byte. The block is not
// advised for them otherwise: see ThreadHeap.h for what a huge page costs in a virtual machine that
// gives freed memory back to its host.
void* MapOnHugePage(size_t length) {
    constexpr size_t kHugePage = LargeBlockResource::kHugePage;
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return MAP_FAILED;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
    if (start > base)
        munmap(mapped, start - base);
    if (const uintptr_t end = base + length + kHugePage; end > start + length)
        munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    return reinterpret_cast<void*>(start);
}

}  // namespace

void* LargeBlockResource::do_allocate(size_t bytes, size_t alignment) {
    if (bytes < kMappedFrom)
        return ::operator new(bytes, std::align_val_t(alignment));
    // A mapping starts on a page, which is all the alignment any object asks for.
    if (alignment > PageSize())
        throw std::bad_alloc();
    const size_t length = PageRounded(bytes);
    void* block = length >= kHugePage ? MapOnHugePage(length)
                                      : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // The block is about to be filled: its pages are made in one call rather than one fault each
    // (faults are dear in a virtual machine). Where the kernel cannot, they come as they are touched.
    madvise(block, length, MADV_POPULATE_WRITE);
    return block;
}

void LargeBlockResource::do_deallocate(void* block, size_t bytes, size_t alignment) {
    if (!block)
        return;
    if (bytes < kMappedFrom)
        ::operator delete(block, std::align_val_t(alignment));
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
