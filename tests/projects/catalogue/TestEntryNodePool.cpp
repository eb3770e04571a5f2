// The memory of a catalogue folder's list: nodes keep their place and value while others come and go,
// nodes given back are used again before the pool grows, and an emptied list fills the same chunks
// again from the first.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <memory_resource>
#include <vector>

#include "platform/core/LargeBlocks.h"
#include "projects/catalogue/EntryNodePool.h"

namespace {

// As large as a catalogue entry, so that the chunks fill as a folder's do.
struct Node {
    uint64_t value = 0;
    char rest[56] = {};
};

using NodeList = std::pmr::list<Node>;

}  // namespace

// Enough nodes for chunks of every size, the largest on huge pages: every other node goes and as
// many come back in the middle of the list; the rest never move and keep their values.
TEST(EntryNodePool, NodesStayWhereTheyAreWhileOthersComeAndGo) {
    EntryNodePool pool;
    NodeList nodes(&pool);
    std::vector<const Node*> places;
    constexpr uint64_t kCount = 200000;
    for (uint64_t i = 0; i < kCount; ++i) {
        nodes.push_back({i * 7});
        places.push_back(&nodes.back());
    }
    const size_t reserved = pool.ReservedBytes();
    EXPECT_GE(reserved, kCount * sizeof(Node));

    bool odd = false;
    for (auto it = nodes.begin(); it != nodes.end(); odd = !odd)
        it = odd ? nodes.erase(it) : std::next(it);
    auto middle = nodes.begin();
    std::advance(middle, kCount / 4);
    for (uint64_t i = 0; i < kCount / 2; ++i)
        nodes.insert(middle, {i});
    EXPECT_EQ(pool.ReservedBytes(), reserved) << "nodes given back were not used again";
    for (size_t i = 0; i < places.size(); i += 2)
        ASSERT_EQ(places[i]->value, i * 7) << i;

    // The list order is the order of insertion around the middle.
    uint64_t expected = 0;
    size_t position = 0;
    for (const Node& node : nodes) {
        if (position >= kCount / 4 && position < kCount / 4 + kCount / 2) {
            ASSERT_EQ(node.value, expected++) << position;
        }
        ++position;
    }
    EXPECT_EQ(position, kCount);
}

// A scratch folder is emptied for every directory: the next fill takes the same memory, from the
// first node of the first chunk, in address order, and the pool does not grow.
TEST(EntryNodePool, AnEmptiedListFillsTheSameChunksAgainInOrder) {
    EntryNodePool pool;
    NodeList nodes(&pool);
    std::vector<const Node*> first;
    for (uint64_t round = 0; round < 3; ++round) {
        for (uint64_t i = 0; i < 50000; ++i)
            nodes.push_back({round + i});
        std::vector<const Node*> places;
        for (const Node& node : nodes)
            places.push_back(&node);
        if (round == 0)
            first = places;
        else
            EXPECT_EQ(places, first) << "round " << round;
        // Erased from the back, so that the nodes come back in the opposite order to the fill.
        while (!nodes.empty())
            nodes.pop_back();
    }
    const size_t reserved = pool.ReservedBytes();
    for (uint64_t i = 0; i < 50000; ++i)
        nodes.push_back({i});
    EXPECT_EQ(pool.ReservedBytes(), reserved);
}

// Lists moved, swapped and copied under one pool, and a list on another resource beside it.
TEST(EntryNodePool, ListsMovedAndCopiedKeepTheirNodes) {
    EntryNodePool pool;
    NodeList a(&pool);
    for (uint64_t i = 0; i < 1000; ++i)
        a.push_back({i});
    const Node* firstNode = &a.front();
    NodeList moved(std::move(a));
    EXPECT_EQ(&moved.front(), firstNode);
    NodeList copy(moved, &pool);
    EXPECT_EQ(copy.size(), 1000u);
    EXPECT_NE(&copy.front(), firstNode);
    NodeList elsewhere(copy.begin(), copy.end(), std::pmr::new_delete_resource());
    moved.clear();
    EXPECT_EQ(copy.back().value, 999u);
    EXPECT_EQ(elsewhere.back().value, 999u);
}

// Requests of another size or alignment are served from the heap and given back there (ASan tells
// a block given back to the wrong place).
TEST(EntryNodePool, OtherSizesComeFromTheHeap) {
    EntryNodePool pool;
    void* node = pool.allocate(sizeof(Node), alignof(Node));
    void* next = pool.allocate(sizeof(Node), alignof(Node));
    EXPECT_EQ(static_cast<char*>(next), static_cast<char*>(node) + sizeof(Node));
    void* other = pool.allocate(3 * sizeof(Node), alignof(Node));
    void* aligned = pool.allocate(sizeof(Node), 64);
    std::memset(other, 1, 3 * sizeof(Node));
    pool.deallocate(aligned, sizeof(Node), 64);
    pool.deallocate(other, 3 * sizeof(Node), alignof(Node));
    pool.deallocate(node, sizeof(Node), alignof(Node));
    pool.deallocate(next, sizeof(Node), alignof(Node));
    EXPECT_LE(pool.ReservedBytes(), platform::LargeBlockResource::kMappedFrom);
}

// Nodes smaller and less aligned than the link a node given back holds: the pool still serves
// them, one after another, and takes back what it gave.
TEST(EntryNodePool, SmallNodesAreServedToo) {
    EntryNodePool pool;
    std::vector<char*> nodes;
    for (int i = 0; i < 100; ++i)
        nodes.push_back(static_cast<char*>(pool.allocate(2, 2)));
    EXPECT_EQ(nodes[1] - nodes[0], static_cast<std::ptrdiff_t>(sizeof(void*)));
    for (char* node : nodes)
        pool.deallocate(node, 2, 2);
    EXPECT_EQ(pool.allocate(2, 2), nodes[0]);
    pool.deallocate(nodes[0], 2, 2);
}
