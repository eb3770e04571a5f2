/*
 * Packs texts one after another into chunks and points entries at them without giving them
 * ownership. SetName stores each name anew, while SetFolder looks for the path first, in the last
 * one used and then in the map. Clear and the destructor invalidate every text handed out, so
 * entries must not be read afterwards.
 */
#include "projects/catalogue/EntryTextStore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/core/LargeBlocks.h"
#include "projects/catalogue/CatalogueChunks.h"

EntryTextStore::~EntryTextStore() {
    for (const Chunk& chunk : m_chunks)
        platform::LargeBlocks()->deallocate(chunk.bytes, chunk.size, EntryText::kAlignment);
}

void EntryTextStore::Clear() {
    // The map's keys and m_lastFolder are views into the chunks, which are about to be freed or
    // overwritten.
    m_folders.clear();
    m_lastFolder = {};
    m_lastFolderBlock = nullptr;
    if (m_chunks.empty())
        return;
    const auto largest =
        std::max_element(m_chunks.begin(), m_chunks.end(), [](const Chunk& a, const Chunk& b) { return a.size < b.size; });
    // A copy, because assign below overwrites the element the iterator points to.
    const Chunk kept = *largest;
    for (const Chunk& chunk : m_chunks) {
        if (chunk.bytes != kept.bytes)
            platform::LargeBlocks()->deallocate(chunk.bytes, chunk.size, EntryText::kAlignment);
    }
    m_chunks.assign(1, kept);
    m_next = kept.bytes;
    m_end = kept.bytes + kept.size;
}

void EntryTextStore::Grow(size_t atLeast) {
    // A large catalogue's names fill tens of megabytes.
    const size_t size = projects::NextChunkSize(m_chunks.empty() ? 0 : m_chunks.back().size, atLeast);
    // The room for the record comes before the allocation, so that a throwing push_back cannot
    // lose the chunk.
    m_chunks.reserve(m_chunks.size() + 1);
    char* bytes = static_cast<char*>(platform::LargeBlocks()->allocate(size, EntryText::kAlignment));
    m_chunks.push_back({bytes, size});
    m_next = bytes;
    m_end = bytes + size;
}

const char* EntryTextStore::Add(std::string_view text) {
    if (text.size() > UINT32_MAX - EntryText::kHeader)
        throw std::length_error("a catalogue text longer than 4 GB");
    const auto size = static_cast<uint32_t>(text.size());
    // Every block starts aligned for its length.
    const size_t room = (EntryText::kHeader + size + EntryText::kAlignment - 1) & ~(EntryText::kAlignment - 1);
    // A five-character name needs 4 + 5 bytes, rounded up to 12. When that does not fit, the rest
    // of the current chunk stays unused.
    if (static_cast<size_t>(m_end - m_next) < room)
        Grow(room);
    char* block = m_next;
    m_next += room;
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + EntryText::kHeader, text.data(), size);
    return block;
}

void EntryTextStore::SetName(EntryText& text, std::string_view name) {
    text.ReferTo(name.empty() ? nullptr : Add(name));
}

void EntryTextStore::SetFolder(EntryText& text, std::string_view path) {
    if (path.empty()) {
        text.ReferTo(nullptr);
        return;
    }
    if (m_lastFolderBlock == nullptr || path != m_lastFolder) {
        const auto found = m_folders.find(path);
        if (found != m_folders.end()) {
            m_lastFolderBlock = found->second;
        } else {
            m_lastFolderBlock = Add(path);
            // The key views the stored copy, not `path`, whose memory may be gone after the call.
            m_folders.emplace(std::string_view(m_lastFolderBlock + EntryText::kHeader, path.size()), m_lastFolderBlock);
        }
        m_lastFolder = std::string_view(m_lastFolderBlock + EntryText::kHeader, path.size());
    }
    text.ReferTo(m_lastFolderBlock);
}
