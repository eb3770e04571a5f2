#pragma once
// The memory of a catalogue folder's list nodes: blocks of one size handed out one after another
// from chunks that double up to a few megabytes, taken from the large blocks so that a chunk of two
// megabytes or more lies on huge pages. A catalogue of a million files fills 80 MB of nodes, and
// filling fresh 4 KiB pages one fault at a time was most of its load; the standard pool resource
// stops growing its chunks at a little over a megabyte, which never holds a huge page.
//
// A node given back is handed out again before any fresh one; once every node is back (the list was
// emptied) the chunks are filled again from the first, in address order. The chunks stay until the
// pool goes: a scratch folder emptied for every directory reuses them.

#include <cstddef>
#include <memory_resource>
#include <vector>

class EntryNodePool final : public std::pmr::memory_resource {
public:
    EntryNodePool() = default;
    ~EntryNodePool() override;
    EntryNodePool(const EntryNodePool&) = delete;
    EntryNodePool& operator=(const EntryNodePool&) = delete;

    // The bytes the chunks hold, handed out or not.
    size_t ReservedBytes() const;

private:
    struct Chunk {
        char* bytes;
        size_t size;
    };
    // A node given back, holding the next one given back.
    struct FreeNode {
        FreeNode* next;
    };

    // The pool serves the size and alignment of its first request; any other comes from the heap.
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* node, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    bool Serves(size_t bytes, size_t alignment) const { return bytes == m_nodeSize && alignment == m_nodeAlignment; }
    void NextChunk();

    size_t m_nodeSize = 0;  // 0 until the first request
    size_t m_nodeAlignment = 0;
    size_t m_alignment = 0;  // of the chunks and nodes: at least a FreeNode's
    size_t m_stride = 0;  // the node size rounded up to hold a FreeNode, aligned
    std::vector<Chunk> m_chunks;
    size_t m_filling = 0;  // the chunk handed out from, while m_next is set
    char* m_next = nullptr;
    char* m_end = nullptr;
    FreeNode* m_free = nullptr;
    size_t m_live = 0;  // nodes handed out and not given back
};
