#pragma once
// Sorting the rows of the archive windows: the sort keys, how two rows compare under a key, and
// the sort state a window keeps (key, direction, what the rows were last sorted by). A sort
// reorders only the display order, a list of row numbers; the rows stay where they are.
//
// The keys that compare texts are made into numbers once, when an archive is read (MakeSortKeys,
// on the open job's thread): a row's place among the rows under the key. A sort on the window's
// thread then orders numbers alone, whatever the names; a million rows take a few tens of ms.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/archives/CZkBkZipFileRecord.h"

namespace engine {

enum class ZipSortKey : int {
    Unsorted = 0,  // archive order (viewer) or catalogue order (browser)
    Type = 1,
    Name = 2,
    Date = 3,
    Size = 4,
    Compressed = 5,
    Path = 6,
    Crc = 7,
    Attributes = 8,
};
inline constexpr int kSortDescending = 0x80;

// Negative, 0 or positive as a sorts before, with or after b: the key is the parameter's low four
// bits, and bit 0x80 turns the result round. Texts compare without regard to ASCII case.
int CompareRecords(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b, int parameter);

// The direction a key sorts in when it is chosen: newest first for the date, else ascending.
bool FirstAscending(ZipSortKey key);

// The sort key of a list column (0 Name ... 7 Attributes); Unsorted with `known` false for a column
// without a key (the browser's "Archive").
ZipSortKey ColumnSortKey(int column, bool& known);

// Each row's place under the keys whose order compares texts; rows equal under a key share a place.
struct ZipSortKeys {
    std::vector<uint32_t> name;  // under the Name key: the stem, then the whole file name
    std::vector<uint32_t> type;  // under the Type key: the extension, then the file name
    std::vector<uint32_t> path;  // the row's folder among the folders (the Path key's first part)
    // The row numbers in the order of the names the list shows (ASCII case ignored): the rows whose
    // name begins with a text lie together there (type-to-find, ZipFind.h).
    std::vector<uint32_t> byShownName;

    bool Fits(size_t rows) const {
        return name.size() == rows && type.size() == rows && path.size() == rows && byShownName.size() == rows;
    }
};

// Negative, 0 or positive as text a sorts before, with or after b, ASCII case ignored.
int CompareTextNoCase(std::string_view a, std::string_view b);

// The keys of `rows`: a few hundred ms for a million rows, so it runs where the rows are read.
ZipSortKeys MakeSortKeys(const std::vector<CZkBkZipFileRecord>& rows);

class ZipSortState {
public:
    // The browser reverses the rows when they are asked for by the key they were last sorted by;
    // the viewer sorts afresh each time.
    explicit ZipSortState(bool reverseOnSameKey) : m_reverseOnSameKey(reverseOnSameKey) {}

    ZipSortKey Key() const { return m_key; }
    bool Ascending() const { return m_ascending; }
    int Parameter() const { return static_cast<int>(m_key) | (m_ascending ? 0 : kSortDescending); }

    // A sort command or a column click: the key in force flips the direction, another key takes
    // its first direction. "Sin Clasificar" is Choose(Unsorted) keeping the direction.
    void Choose(ZipSortKey key);
    void ChooseUnsorted() { m_key = ZipSortKey::Unsorted; }
    // After an archive was opened: catalogue order, as last sorted.
    void Reset() {
        m_key = ZipSortKey::Unsorted;
        m_lastSorted = ZipSortKey::Unsorted;
    }

    // Reorders `order` (row numbers into `rows`) by the state, as a stable sort comparing two rows
    // at a time by CompareRecords would. `keys` are those of the rows; keys that do not fit them
    // are made here first.
    void Sort(const std::vector<CZkBkZipFileRecord>& rows, const ZipSortKeys& keys, std::vector<uint32_t>& order);

private:
    bool m_reverseOnSameKey;
    ZipSortKey m_key = ZipSortKey::Unsorted;
    bool m_ascending = true;
    ZipSortKey m_lastSorted = ZipSortKey::Unsorted;
};

}  // namespace engine
