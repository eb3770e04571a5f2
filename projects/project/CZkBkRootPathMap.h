#pragma once
// Which path a backup run reads each root folder from: its own path, or the path the root has inside
// a snapshot. The run fills the map as it prepares its roots and finds the entry again by root item
// or by the catalogue folder it tied to the root.

#include <cstdint>
#include <string>
#include <vector>

class CBkRootItem;
class CBkFileListFolder;

class CZkBkRootPathMap {
public:
    CZkBkRootPathMap() = default;
    CZkBkRootPathMap(const CZkBkRootPathMap&) = delete;
    CZkBkRootPathMap& operator=(const CZkBkRootPathMap&) = delete;

    // Nothing for a null root or one already present.
    void AddRoot(const CBkRootItem* root);
    // Marks the root as mapped to `path`, adding it when absent. False only for a null root.
    bool SetMappedPath(const CBkRootItem* root, const std::string& path);
    // False (outs untouched) for a null root or one that is absent.
    bool FindByRoot(const CBkRootItem* root, std::string& path, uint8_t& mapped);
    // Ties a catalogue folder to the root. False for a null folder or an absent root.
    bool SetFolderId(const CBkRootItem* root, const CBkFileListFolder* folder);
    // As FindByRoot, looked up by the catalogue folder.
    bool FindByFolder(const CBkFileListFolder* folder, std::string& path, uint8_t& mapped);
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        const CBkRootItem* root = nullptr;
        uint8_t mapped = 0;
        std::string path;
        const CBkFileListFolder* folder = nullptr;
    };

    Entry* Find(const CBkRootItem* root);
    Entry* Append(const CBkRootItem* root);
    static bool Answer(Entry* entry, std::string& path, uint8_t& mapped);

    std::vector<Entry> m_entries;
    // The entry found last: runs ask for the same root many times in a row. An index, so that
    // additions can never leave it dangling; -1 when empty.
    int m_last = -1;
};
