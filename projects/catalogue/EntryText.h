#pragma once
// The text of a catalogue entry's folder or name, in one pointer: a catalogue holds these by the
// million, and a std::string each (32 bytes, plus a heap block for any text above 15 characters)
// was most of a large catalogue's memory and of its load time. The pointer leads to the text's
// length followed by its bytes. A text made from other text owns a heap copy, as a string would;
// an entry kept by a catalogue folder instead refers to the folder's own memory (EntryTextStore),
// where the path of a folder lies once for all its files.
//
// Copies always own their text, so a copy taken from a folder's entry outlives the folder; a text
// moved from a folder's entry is copied too. Read it as a std::string_view.

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

class EntryText {
public:
    EntryText() noexcept = default;
    EntryText(std::string_view text);  // NOLINT(google-explicit-constructor): a text, as a string is
    EntryText(const std::string& text) : EntryText(std::string_view(text)) {}
    EntryText(const char* text) : EntryText(std::string_view(text)) {}
    EntryText(const EntryText& other) : EntryText(other.view()) {}
    EntryText(EntryText&& other);
    EntryText& operator=(const EntryText& other);
    EntryText& operator=(EntryText&& other);
    ~EntryText() { Release(); }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    operator std::string() const { return std::string(view()); }    // NOLINT(google-explicit-constructor)

    size_t size() const noexcept {
        uint32_t size;
        std::memcpy(&size, Get(), sizeof size);
        return size;
    }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return Get() + kHeader; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
    size_t find(std::string_view part, size_t from = 0) const noexcept { return view().find(part, from); }
    size_t find(char c, size_t from = 0) const noexcept { return view().find(c, from); }
    size_t rfind(char c, size_t from = std::string_view::npos) const noexcept { return view().rfind(c, from); }
    std::string_view substr(size_t from, size_t count = std::string_view::npos) const { return view().substr(from, count); }

    friend bool operator==(const EntryText& a, const EntryText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const EntryText& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const EntryText& a, const EntryText& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const EntryText& a, std::string_view b) noexcept { return a.view() <=> b; }
    // Exact matches for the other texts, which would otherwise convert either way.
    friend bool operator==(const EntryText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const EntryText& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const EntryText& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const EntryText& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }

    // The room the text's length takes before its bytes, and the alignment a block needs (the
    // pointer's lowest bit tells an owned block).
    static constexpr size_t kHeader = sizeof(uint32_t);
    static constexpr size_t kAlignment = alignof(uint32_t);

private:
    friend class EntryTextStore;
    // A block is the text's length (uint32_t) followed by its bytes.
    static constexpr uintptr_t kOwned = 1;

    // Makes the text refer to a block made elsewhere (in an EntryTextStore), which must outlive it;
    // null for the empty text.
    void ReferTo(const char* block) noexcept {
        Release();
        m_block = reinterpret_cast<uintptr_t>(block);
    }
    bool Owned() const noexcept { return (m_block & kOwned) != 0; }
    const char* Get() const noexcept {
        return m_block == 0 ? kEmpty : reinterpret_cast<const char*>(m_block & ~kOwned);
    }
    void Release() noexcept;
    // Takes the block of a text that owns it or is empty.
    void Take(EntryText&& owned) noexcept;

    alignas(kAlignment) static const char kEmpty[kHeader];
    uintptr_t m_block = 0;  // 0: the empty text
};

std::string operator+(std::string a, const EntryText& b);
std::string operator+(const char* a, const EntryText& b);
std::string operator+(const EntryText& a, std::string_view b);
std::string operator+(const EntryText& a, const EntryText& b);
std::ostream& operator<<(std::ostream& out, const EntryText& text);
