/*
 * Keeps a flat list with one entry per root and answers lookups by root or by tied folder with a
 * linear scan. Both public lookups share one remembered index, so repeated questions about the
 * same entry skip the scan. A root must be in the list before a folder can be tied to it. Entries
 * are never removed, so the remembered index stays in range.
 */
#include "projects/project/CZkBkRootPathMap.h"

CZkBkRootPathMap::Entry* CZkBkRootPathMap::Find(const CBkRootItem* root) {
    if (m_last >= 0 && m_entries[static_cast<size_t>(m_last)].root == root)
        return &m_entries[static_cast<size_t>(m_last)];
    for (Entry& entry : m_entries) {
        if (entry.root == root)
            return &entry;
    }
    return nullptr;
}

// The pointer holds only until the next push_back, which may move the entries, so callers use it
// at once.
CZkBkRootPathMap::Entry* CZkBkRootPathMap::Append(const CBkRootItem* root) {
    m_last = -1;
    m_entries.push_back(Entry{root, 0, std::string(), nullptr});
    return &m_entries.back();
}

bool CZkBkRootPathMap::Answer(Entry* entry, std::string& path, uint8_t& mapped) {
    if (!entry)
        return false;
    path = entry->path;
    mapped = entry->mapped;
    return true;
}

void CZkBkRootPathMap::AddRoot(const CBkRootItem* root) {
    if (root && !Find(root))
        Append(root);
}

bool CZkBkRootPathMap::SetMappedPath(const CBkRootItem* root, const std::string& path) {
    if (!root)
        return false;
    Entry* entry = Find(root);
    if (!entry)
        entry = Append(root);
    entry->mapped = 1;
    entry->path = path;
    return true;
}

bool CZkBkRootPathMap::FindByRoot(const CBkRootItem* root, std::string& path, uint8_t& mapped) {
    if (!root)
        return false;
    Entry* entry = Find(root);
    if (entry)
        m_last = static_cast<int>(entry - m_entries.data());
    return Answer(entry, path, mapped);
}

bool CZkBkRootPathMap::SetFolderId(const CBkRootItem* root, const CBkFileListFolder* folder) {
    if (!folder || !root)
        return false;
    Entry* entry = Find(root);
    if (!entry)
        return false;
    entry->folder = folder;
    return true;
}

bool CZkBkRootPathMap::FindByFolder(const CBkFileListFolder* folder, std::string& path, uint8_t& mapped) {
    // Entries start with a null folder, so a null search would match a root not tied yet.
    if (!folder)
        return false;
    Entry* found = nullptr;
    if (m_last >= 0 && m_entries[static_cast<size_t>(m_last)].folder == folder)
        found = &m_entries[static_cast<size_t>(m_last)];
    for (size_t i = 0; !found && i < m_entries.size(); ++i) {
        if (m_entries[i].folder == folder)
            found = &m_entries[i];
    }
    if (found)
        m_last = static_cast<int>(found - m_entries.data());
    return Answer(found, path, mapped);
}
