#pragma once
// Memory for structures that grow to hundreds of megabytes, such as a large catalogue's entries and
// its lookup index: a large block is mapped from the system on its own and its pages made at once
// in one call, rather than in a page fault every 4 KiB as it is filled (on a catalogue of a million
// files those faults were most of its load time). The whole block counts in the process's memory
// from the start: ask for what will be filled.

#include <cstddef>
#include <memory_resource>

namespace platform {

// A block of a megabyte or more is a mapping of its own, made whole at once and given back whole; a
// smaller one comes from the ordinary heap. Meant for arrays and as the upstream of a pool resource,
// not for small objects one by one. It holds no state, so one object serves every thread.
class LargeBlockResource final : public std::pmr::memory_resource {
public:
    static constexpr size_t kMappedFrom = size_t{1} << 20;
    // A block of at least this size starts on a huge page's boundary.
    static constexpr size_t kHugePage = size_t{2} << 20;

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
};

// The process's one LargeBlockResource.
std::pmr::memory_resource* LargeBlocks();

}  // namespace platform
