/*
 * Manages the block behind a text: a tagged pointer marks a heap block the text owns, an untagged
 * one memory that belongs to a store. Constructors and assignments always end with an owned block
 * or the empty text. Only ReferTo makes a text that borrows.
 */
#include "projects/catalogue/EntryText.h"

#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>

alignas(EntryText::kAlignment) const char EntryText::kEmpty[EntryText::kHeader] = {};

EntryText::EntryText(std::string_view text) {
    if (text.empty())
        return;
    if (text.size() > UINT32_MAX)
        throw std::length_error("a catalogue text longer than 4 GB");
    const auto size = static_cast<uint32_t>(text.size());
    char* block = static_cast<char*>(::operator new(kHeader + size));
    std::memcpy(block, &size, sizeof size);
    std::memcpy(block + kHeader, text.data(), size);
    // The block's address is even, which leaves the lowest bit free for the mark.
    m_block = reinterpret_cast<uintptr_t>(block) | kOwned;
}

// An owned block changes hands and leaves the source empty; a borrowed one is copied and the
// source keeps it.
EntryText::EntryText(EntryText&& other) {
    if (other.Owned())
        m_block = std::exchange(other.m_block, 0);
    else if (other.m_block != 0)
        Take(EntryText(other.view()));
}

EntryText& EntryText::operator=(const EntryText& other) {
    // The copy is complete before Take releases the old block, so a failed allocation leaves this
    // text as it was.
    if (this != &other)
        Take(EntryText(other.view()));
    return *this;
}

EntryText& EntryText::operator=(EntryText&& other) {
    if (this != &other)
        Take(other.Owned() ? std::move(other) : EntryText(other.view()));
    return *this;
}

void EntryText::Take(EntryText&& owned) noexcept {
    Release();
    m_block = std::exchange(owned.m_block, 0);
}

void EntryText::Release() noexcept {
    if (Owned())
        ::operator delete(const_cast<char*>(Get()));
    m_block = 0;
}

std::string operator+(std::string a, const EntryText& b) { return a.append(b.view()); }

std::string operator+(const char* a, const EntryText& b) { return std::string(a).append(b.view()); }

std::string operator+(const EntryText& a, std::string_view b) { return std::string(a.view()).append(b); }

std::string operator+(const EntryText& a, const EntryText& b) { return std::string(a.view()).append(b.view()); }

std::ostream& operator<<(std::ostream& out, const EntryText& text) { return out << text.view(); }
