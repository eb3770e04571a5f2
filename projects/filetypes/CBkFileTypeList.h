#pragma once
// File-type lists: the include and exclude types of a project folder or a template, and the list of
// the types registered with the desktop. Each type is a mask with a description and a flags word.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "projects/stored/StoredEnumRange.h"

class CIniFile;

namespace projects {

// Which files of a folder a backup takes (stored as iIncludeMethod).
enum class IncludeMethod : int32_t {
    Matching = 0,  // only files that match the include list
    All = 1,
    FolderExcluded = 2,  // the backup run skips the folder
};

template <>
struct StoredEnumRange<IncludeMethod> {
    static constexpr int kMin = 0;
    static constexpr int kMax = 2;
};

}  // namespace projects

// One file type.
struct CBkFileType {
    // Flag bits of the word, as in a folder's flags word.
    static constexpr int32_t kByDate = 0x02;
    static constexpr int32_t kNewerDateOnly = 0x04;
    static constexpr int32_t kByContent = 0x08;
    static constexpr int32_t kOpenFilesAllowed = 0x20;
    static constexpr int32_t kHiddenFilesAllowed = 0x40;
    // The mask is one file's own name, matched as it stands, case included: a "*" or "?" in it is
    // that character.
    // (Above the compression field of the flags word, so that no other bit reads it.)
    static constexpr int32_t kExactName = 0x10000;
    // The word of a type the user adds, and of a type taken from the registered types.
    static constexpr int32_t kUserTypeFlags = 38;
    static constexpr int32_t kRegisteredTypeFlags = 55;

    std::string description;
    std::string mask;
    std::string extraText;  // carried along and stored; nothing fills it
    int32_t flags = 0;

    // The stored form "description;mask;extra text;flags".
    std::string ToText() const;
    // Reads the stored form. Missing fields give empty texts and 0; the flags are read as atoi reads.
    static CBkFileType FromText(std::string_view text);
    // Reads the stored form strictly, as a project's lists hold it: the four fields ToText writes
    // and flags that are a whole number. Otherwise a failure whose text says which field is damaged
    // (projects::StrictFields), for the list to name with its key; `type` then holds what could be read.
    static platform::Status FromStoredText(std::string_view text, CBkFileType& type);

    bool operator==(const CBkFileType&) const = default;
};

class CBkFileTypeList {
public:
    CBkFileTypeList() = default;
    CBkFileTypeList(const CBkFileTypeList&) = default;
    CBkFileTypeList& operator=(const CBkFileTypeList&) = default;
    virtual ~CBkFileTypeList() = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    // New items are empty types.
    void SetSize(int size);
    CBkFileType& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    const CBkFileType& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    CBkFileType& operator[](int index) { return ElementAt(index); }
    const CBkFileType& operator[](int index) const { return GetAt(index); }
    int Add(const CBkFileType& item);
    void InsertAt(int index, const CBkFileType& item);
    void RemoveAt(int index);
    void SetAt(int index, const CBkFileType& item);
    void RemoveAll() { m_items.clear(); }
    void Copy(const CBkFileTypeList& other) { m_items = other.m_items; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Puts the item at its place in ascending mask order (case ignored) and returns its index. When
    // the item before that place has the same mask, it is replaced instead.
    int InsertSorted(const CBkFileType& item);
    // Replaces item `index` and keeps the mask order; returns the item's new index.
    int ReplaceSorted(int index, const CBkFileType& item);
    // The first item whose mask equals the text, case ignored (a file's own name: case included);
    // -1 when none.
    int Find(std::string_view mask) const;
    // The item that governs a file name, -1 when none. A mask without wildcards, or one marked
    // kExactName, is a file's own name: it counts only when it equals the name, case included, and
    // wins at once. Masks with wildcards ignore case. With `firstMatch` the first matching item wins; otherwise the
    // matching mask with the most characters other than "*" and "?" (the earlier on a tie), so that
    // *.tar.gz beats *.gz and *.* loses to every other match.
    int Match(std::string_view fileName, bool firstMatch) const;
    // The item of the name's extension (mask "*.ext"), -1 when none. `description` receives that
    // item's description, or "File 'ext'" when there is none; it is empty when the name has no
    // extension.
    int FindByExtension(const std::string& fileName, std::string& description) const;

    // The stored form of a list in one section of a settings file: the count under `sizeKey` and
    // the items under `itemPrefix` + 0, 1, ... Reading keeps the file's order. With `damage` (a
    // project's lists, which the program always writes whole) the count is read strictly
    // (projects::ReadNumberedCount): a count that is no number, or beyond or short of its items, is
    // damage, and so is an item line that is not what ToText writes (CBkFileType::FromStoredText);
    // the result is then false with `damage` naming the section and the key, and the list holds
    // the items that are there. Without it (templates, which people also write by hand) a count
    // below 0 or above the section's lines gives false and is bounded to them, and an item the
    // count promises that is not there reads as an empty type.
    bool Read(const CIniFile& ini, std::string_view section, std::string_view sizeKey, std::string_view itemPrefix,
              platform::Error* damage = nullptr);
    void Write(CIniFile& ini, std::string_view section, std::string_view sizeKey, std::string_view itemPrefix) const;
    // False, with a message for the user in `error`, when a text of an item holds a line break,
    // which the stored item line cannot carry.
    platform::Status CheckStoredTexts() const;

    bool operator==(const CBkFileTypeList& other) const { return m_items == other.m_items; }

private:
    int InsertBeforeFirstGreater(const CBkFileType& item);

    std::vector<CBkFileType> m_items;
};
