#include <cstdint>
#include <cstring>
#include <list>
#include <memory_resource>
#include <new>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/LargeBlocks.h"

// Blocks below, at and above the size from which they are mapped on their own, and of a huge page:
// each is aligned as asked (a mapped one on a page, and fresh from the system), holds what was
// asked to its last byte, and goes back whole. One that can hold a huge page starts on one, or the
// kernel cannot give it huge pages.
TEST(LargeBlocks, BlocksAreAlignedAndHoldEveryByteAskedFor) {
    std::pmr::memory_resource* blocks = platform::LargeBlocks();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kMapped = platform::LargeBlockResource::kMappedFrom;
    struct Case { size_t size; size_t alignment; };
    const Case cases[] = {{1, 1},           {100, 8},          {page + 1, 64},     {kMapped - 1, 16},
                          {kMapped, 16},    {kMapped + 1, 8},  {size_t{2} << 20, 64}, {(size_t{3} << 20) + 5, 4096},
                          {page * 3, page * 4}};  // below the mapped sizes any alignment is kept
    for (const Case& c : cases) {
        void* block = blocks->allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u) << c.size;
        auto* bytes = static_cast<unsigned char*>(block);
        if (c.size >= kMapped) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u) << c.size;
            EXPECT_EQ(bytes[0], 0) << c.size;
            EXPECT_EQ(bytes[c.size - 1], 0) << c.size;
        }
        if (c.size >= platform::LargeBlockResource::kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % platform::LargeBlockResource::kHugePage, 0u) << c.size;
        }
        std::memset(bytes, 0xA5, c.size);
        EXPECT_EQ(bytes[c.size - 1], 0xA5) << c.size;
        blocks->deallocate(block, c.size, c.alignment);
    }
    EXPECT_TRUE(blocks->is_equal(*platform::LargeBlocks()));
    EXPECT_FALSE(blocks->is_equal(*std::pmr::new_delete_resource()));
}

TEST(LargeBlocks, AMappedBlockAlignedBeyondAPageIsRefused) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_THROW(static_cast<void>(platform::LargeBlocks()->allocate(platform::LargeBlockResource::kMappedFrom, page * 2)),
                 std::bad_alloc);
}

// As a catalogue folder uses it: a pool over large blocks, under a list of a few hundred thousand
// nodes that come and go; every node keeps its value and its place.
TEST(LargeBlocks, UnderAPoolTheNodesOfALargeListStayWhereTheyAre) {
    std::pmr::unsynchronized_pool_resource pool(platform::LargeBlocks());
    std::pmr::list<uint64_t> values(&pool);
    std::vector<const uint64_t*> places;
    for (uint64_t i = 0; i < 300000; ++i) {
        values.push_back(i * 7);
        places.push_back(&values.back());
    }
    // Every other node goes, and as many come back at the end (into the nodes given back).
    bool odd = false;
    for (auto it = values.begin(); it != values.end(); odd = !odd)
        it = odd ? values.erase(it) : std::next(it);
    for (uint64_t i = 0; i < 150000; ++i)
        values.push_back(i);
    for (size_t i = 0; i < places.size(); i += 2)
        ASSERT_EQ(*places[i], i * 7) << i;
    EXPECT_EQ(values.size(), 300000u);
}
