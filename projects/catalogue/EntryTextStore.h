#pragma once
// The memory behind the texts of a catalogue folder's entries: names one after another in blocks
// that only grow, and each folder path once, however many files the folder holds. Texts stay where
// they are until Clear, so an entry removed from the folder leaves its name behind until then.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "projects/catalogue/EntryText.h"

class EntryTextStore {
public:
    EntryTextStore() = default;
    ~EntryTextStore();
    EntryTextStore(const EntryTextStore&) = delete;
    EntryTextStore& operator=(const EntryTextStore&) = delete;

    // Makes `text` refer to a copy of `path` in the store; a path already stored is not stored again.
    void SetFolder(EntryText& text, std::string_view path);
    // Makes `text` refer to a copy of `name` in the store.
    void SetName(EntryText& text, std::string_view name);
    // Forgets every text. The largest block stays for the texts to come: a scratch folder emptied
    // for every directory reuses it.
    void Clear();

private:
    struct Chunk {
        char* bytes;
        size_t size;
    };
    const char* Add(std::string_view text);
    void Grow(size_t atLeast);

    std::vector<Chunk> m_chunks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    // Stored folder paths, by their text in the store. The files of a folder come together, so the
    // last one is tried first.
    std::unordered_map<std::string_view, const char*> m_folders;
    std::string_view m_lastFolder;
    const char* m_lastFolderBlock = nullptr;
};
