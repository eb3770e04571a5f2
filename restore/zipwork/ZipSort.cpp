#include "restore/zipwork/ZipSort.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace restore {
namespace {

int Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

template <class T>
int CompareValues(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareStemThenName(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b) {
    const int stems = CompareNoCase(FileStem(a.FileName()), FileStem(b.FileName()));
    return stems != 0 ? stems : CompareNoCase(a.FileName(), b.FileName());
}

int CompareByKey(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b, ZipSortKey key) {
    switch (key) {
    case ZipSortKey::Unsorted: return CompareValues(a.index, b.index);
    case ZipSortKey::Type: {
        const int types = CompareNoCase(FileExtension(a.FileName()), FileExtension(b.FileName()));
        return types != 0 ? types : CompareNoCase(a.FileName(), b.FileName());
    }
    case ZipSortKey::Name: return CompareStemThenName(a, b);
    case ZipSortKey::Date: return CompareValues(a.modified, b.modified);
    case ZipSortKey::Size: return CompareValues(a.size, b.size);
    case ZipSortKey::Compressed: return CompareValues(a.compressed, b.compressed);
    case ZipSortKey::Path: {
        const int paths = CompareNoCase(a.Path(), b.Path());
        return paths != 0 ? paths : CompareStemThenName(a, b);
    }
    case ZipSortKey::Crc: return CompareValues(a.crc, b.crc);
    case ZipSortKey::Attributes: {
        const int attributes = CompareValues(a.attributes, b.attributes);
        return attributes != 0 ? attributes : CompareStemThenName(a, b);
    }
    }
    return 0;
}

// The sort's own form of the rows: each row's key, or the first bytes of its key text, in three
// numbers that compare as the key does as far as they reach; rows they cannot tell apart are
// compared whole. Held side by side, the numbers decide most comparisons without reading the
// rows, whose names lie elsewhere in memory.
struct SortItem {
    uint64_t first;
    uint64_t second;
    uint64_t third;
    uint32_t row;
    uint32_t position;  // in the order before the sort: rows equal under the key keep it
};

// Eight bytes of the text from `from` on, folded as CompareNoCase folds them, in one number that
// compares as those bytes do (a text that ends early is padded with zeros, which sort first).
uint64_t Prefix(std::string_view text, size_t from = 0) {
    uint64_t value = 0;
    for (size_t i = from; i < from + 8; ++i) {
        const int byte = i < text.size() ? Fold(static_cast<unsigned char>(text[i])) : 0;
        value = (value << 8) | static_cast<uint64_t>(byte);
    }
    return value;
}

// The place of each position's text among the different texts of the rows, texts equal under
// CompareNoCase sharing a place. Few rows differ in their folder or their extension.
template <class Part>
std::vector<uint32_t> TextRanks(const std::vector<CZkBkZipFileRecord>& rows, const std::vector<uint32_t>& order,
                                Part part) {
    std::unordered_map<std::string_view, uint32_t> found;
    std::vector<std::string_view> texts;
    std::vector<uint32_t> ranks(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string_view text = part(rows[order[i]]);
        const auto [at, added] = found.emplace(text, static_cast<uint32_t>(texts.size()));
        if (added) texts.push_back(text);
        ranks[i] = at->second;
    }
    std::vector<uint32_t> sorted(texts.size());
    for (uint32_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return CompareNoCase(texts[a], texts[b]) < 0; });
    std::vector<uint32_t> place(texts.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && CompareNoCase(texts[sorted[i - 1]], texts[sorted[i]]) != 0) ++rank;
        place[sorted[i]] = rank;
    }
    for (uint32_t& r : ranks) r = place[r];
    return ranks;
}

// Reorders `order` as a stable sort with CompareRecords(parameter) would.
void SortOrder(const std::vector<CZkBkZipFileRecord>& rows, std::vector<uint32_t>& order, int parameter) {
    const ZipSortKey key = static_cast<ZipSortKey>(parameter & 0x0F);
    const bool descending = parameter & kSortDescending;
    std::vector<uint32_t> ranks;
    if (key == ZipSortKey::Path) ranks = TextRanks(rows, order, [](const CZkBkZipFileRecord& r) { return r.Path(); });
    if (key == ZipSortKey::Type)
        ranks = TextRanks(rows, order, [](const CZkBkZipFileRecord& r) { return FileExtension(r.FileName()); });

    // The numbers hold a numeric key whole; a key with a text, only its start.
    const bool partial = key == ZipSortKey::Type || key == ZipSortKey::Name || key == ZipSortKey::Path ||
                       key == ZipSortKey::Attributes;
    std::vector<SortItem> items(order.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
        const CZkBkZipFileRecord& row = rows[order[i]];
        SortItem& item = items[i];
        item.row = order[i];
        item.position = i;
        item.second = 0;
        item.third = 0;
        switch (key) {
        case ZipSortKey::Unsorted: item.first = row.index; break;
        case ZipSortKey::Date: item.first = static_cast<uint64_t>(row.modified) ^ (uint64_t{1} << 63); break;
        case ZipSortKey::Size: item.first = row.size; break;
        case ZipSortKey::Compressed: item.first = row.compressed; break;
        case ZipSortKey::Crc: item.first = row.crc; break;
        case ZipSortKey::Type:
            item.first = ranks[i];
            item.second = Prefix(row.FileName());
            item.third = Prefix(row.FileName(), 8);
            break;
        case ZipSortKey::Name:
            item.first = Prefix(FileStem(row.FileName()));
            item.second = Prefix(FileStem(row.FileName()), 8);
            item.third = Prefix(FileStem(row.FileName()), 16);
            break;
        case ZipSortKey::Path:
            item.first = ranks[i];
            item.second = Prefix(FileStem(row.FileName()));
            item.third = Prefix(FileStem(row.FileName()), 8);
            break;
        case ZipSortKey::Attributes:
            item.first = row.attributes;
            item.second = Prefix(FileStem(row.FileName()));
            item.third = Prefix(FileStem(row.FileName()), 8);
            break;
        default: item.first = 0; break;
        }
    }
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        int result = a.first != b.first     ? CompareValues(a.first, b.first)
                     : a.second != b.second ? CompareValues(a.second, b.second)
                                            : CompareValues(a.third, b.third);
        if (result == 0 && partial) result = CompareByKey(rows[a.row], rows[b.row], key);
        if (result != 0) return descending ? result > 0 : result < 0;
        return a.position < b.position;
    });
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].row;
}

}  // namespace

int CompareRecords(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b, int parameter) {
    const int key = parameter & 0x0F;
    if (key > static_cast<int>(ZipSortKey::Attributes)) return 0;
    const int result = CompareByKey(a, b, static_cast<ZipSortKey>(key));
    return (parameter & kSortDescending) ? -result : result;
}

bool FirstAscending(ZipSortKey key) { return key != ZipSortKey::Date; }

ZipSortKey ColumnSortKey(int column, bool& known) {
    static constexpr ZipSortKey kKeys[] = {ZipSortKey::Name, ZipSortKey::Size, ZipSortKey::Compressed,
                                           ZipSortKey::Date, ZipSortKey::Type, ZipSortKey::Crc,
                                           ZipSortKey::Path, ZipSortKey::Attributes};
    known = column >= 0 && column < static_cast<int>(std::size(kKeys));
    return known ? kKeys[column] : ZipSortKey::Unsorted;
}

void ZipSortState::Choose(ZipSortKey key) {
    if (key == m_key) {
        m_ascending = !m_ascending;
    } else {
        m_key = key;
        m_ascending = FirstAscending(key);
    }
}

void ZipSortState::Sort(const std::vector<CZkBkZipFileRecord>& rows, std::vector<uint32_t>& order) {
    if (m_reverseOnSameKey && m_key == m_lastSorted) {
        std::reverse(order.begin(), order.end());
    } else {
        // Rows equal under the key keep their order among themselves.
        SortOrder(rows, order, Parameter());
    }
    m_lastSorted = m_key;
}

}  // namespace restore
