#pragma once
// Sorting the rows of the archive windows: the sort keys, how two rows compare under a key, and
// the sort state a window keeps (key, direction, what the rows were last sorted by). A sort
// reorders only the display order, a list of row numbers; the rows stay where they are.

#include <cstdint>
#include <vector>

#include "restore/zipwork/CZkBkZipFileRecord.h"

namespace restore {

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

    // Reorders `order` (row numbers into `rows`) by the state.
    void Sort(const std::vector<CZkBkZipFileRecord>& rows, std::vector<uint32_t>& order);

private:
    bool m_reverseOnSameKey;
    ZipSortKey m_key = ZipSortKey::Unsorted;
    bool m_ascending = true;
    ZipSortKey m_lastSorted = ZipSortKey::Unsorted;
};

}  // namespace restore
