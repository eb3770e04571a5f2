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

// A block that can hold a huge page starts on one, so that the kernel can give it huge pages from
// its first byte: a mapping placed anywhere loses the part before its first huge-page boundary, and
// blocks of a little over a megabyte never got one. Filling a fresh 4 KiB page costs a fault each
// in a virtual machine that shadows the page tables, a huge page one fault for 512 of them.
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
