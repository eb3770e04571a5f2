/*
 * Hands out nodes of one size, from the free list first and otherwise by moving m_next through the
 * chunks. The first request fixes the size and alignment, and a node must come back with the same
 * two to be recognised as the pool's. The destructor returns the chunks whatever is still in use,
 * so a list must go before its pool.
 */
#include "projects/catalogue/EntryNodePool.h"

#include <algorithm>
#include <new>

#include "platform/core/LargeBlocks.h"
#include "projects/catalogue/CatalogueChunks.h"

EntryNodePool::~EntryNodePool() {
    for (const Chunk& chunk : m_chunks)
        platform::LargeBlocks()->deallocate(chunk.bytes, chunk.size, m_alignment);
}

size_t EntryNodePool::ReservedBytes() const {
    size_t total = 0;
    for (const Chunk& chunk : m_chunks)
        total += chunk.size;
    return total;
}

void EntryNodePool::NextChunk() {
    // A null m_next means starting at chunk m_filling, first of all or after every node came back;
    // otherwise that chunk is used up.
    if (m_next != nullptr)
        ++m_filling;
    if (m_filling == m_chunks.size()) {
        const size_t size = projects::NextChunkSize(m_chunks.empty() ? 0 : m_chunks.back().size, m_stride);
        // Reserving first keeps push_back from throwing once the chunk is allocated, which would
        // leak it.
        m_chunks.reserve(m_chunks.size() + 1);
        m_chunks.push_back({static_cast<char*>(platform::LargeBlocks()->allocate(size, m_alignment)), size});
    }
    m_next = m_chunks[m_filling].bytes;
    m_end = m_next + m_chunks[m_filling].size;
}

void* EntryNodePool::do_allocate(size_t bytes, size_t alignment) {
    if (m_nodeSize == 0) {
        m_nodeSize = bytes;
        m_nodeAlignment = alignment;
        m_alignment = std::max(alignment, alignof(FreeNode));
        // A 20-byte node aligned to 8 takes 24 bytes.
        m_stride = (std::max(bytes, sizeof(FreeNode)) + m_alignment - 1) / m_alignment * m_alignment;
    }
    if (!Serves(bytes, alignment))
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    ++m_live;
    if (m_free != nullptr) {
        FreeNode* node = m_free;
        m_free = node->next;
        return node;
    }
    if (m_next == nullptr || static_cast<size_t>(m_end - m_next) < m_stride)
        NextChunk();
    void* node = m_next;
    m_next += m_stride;
    return node;
}

void EntryNodePool::do_deallocate(void* node, size_t bytes, size_t alignment) {
    if (!Serves(bytes, alignment)) {
        std::pmr::new_delete_resource()->deallocate(node, bytes, alignment);
        return;
    }
    if (--m_live == 0) {
        // Every node is back: hand out from the first chunk again rather than in the order the
        // nodes came back.
        m_free = nullptr;
        m_filling = 0;
        m_next = nullptr;
        m_end = nullptr;
        return;
    }
    // The link overwrites the node's own first bytes, so the free list needs no memory.
    m_free = new (node) FreeNode{m_free};
}
