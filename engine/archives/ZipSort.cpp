#include "engine/archives/ZipSort.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace engine {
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

// What a row sorts by is what the list shows of it: a folder entry by its own name (its file
// name is empty) and the folder it lies in; a folder's name has no extension.
std::string_view SortName(const CZkBkZipFileRecord& row) { return row.ShownName(); }
std::string_view SortStem(const CZkBkZipFileRecord& row) {
    return row.IsFolder() ? row.ShownName() : FileStem(row.FileName());
}
std::string_view SortExtension(const CZkBkZipFileRecord& row) {
    return row.IsFolder() ? std::string_view() : FileExtension(row.FileName());
}
std::string_view SortPath(const CZkBkZipFileRecord& row) { return row.ShownPath(); }

int CompareStemThenName(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b) {
    const int stems = CompareNoCase(SortStem(a), SortStem(b));
    return stems != 0 ? stems : CompareNoCase(SortName(a), SortName(b));
}

int CompareByKey(const CZkBkZipFileRecord& a, const CZkBkZipFileRecord& b, ZipSortKey key) {
    switch (key) {
    case ZipSortKey::Unsorted: return CompareValues(a.index, b.index);
    case ZipSortKey::Type: {
        const int types = CompareNoCase(SortExtension(a), SortExtension(b));
        return types != 0 ? types : CompareNoCase(SortName(a), SortName(b));
    }
    case ZipSortKey::Name: return CompareStemThenName(a, b);
    case ZipSortKey::Date: return CompareValues(a.modified, b.modified);
    case ZipSortKey::Size: return CompareValues(a.size, b.size);
    case ZipSortKey::Compressed: return CompareValues(a.compressed, b.compressed);
    case ZipSortKey::Path: {
        const int paths = CompareNoCase(SortPath(a), SortPath(b));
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

// A row in the text order that makes a key's places: the first bytes of its key text in three
// numbers that compare as the key does as far as they reach; rows they cannot tell apart are
// compared whole. Held side by side, the numbers decide most comparisons without reading the
// rows, whose names lie elsewhere in memory.
struct TextItem {
    uint64_t first;
    uint64_t second;
    uint64_t third;
    uint32_t row;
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

// The place of each row's text among the different texts of the rows, texts equal under
// CompareNoCase sharing a place. Few rows differ in their folder or their extension.
template <class Part>
std::vector<uint32_t> TextRanks(const std::vector<CZkBkZipFileRecord>& rows, Part part) {
    std::unordered_map<std::string_view, uint32_t> found;
    std::vector<std::string_view> texts;
    std::vector<uint32_t> ranks(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string_view text = part(rows[i]);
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

// The row numbers in the order of their shown names.
std::vector<uint32_t> ShownNameOrder(const std::vector<CZkBkZipFileRecord>& rows) {
    std::vector<TextItem> items(rows.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
        const std::string_view name = SortName(rows[i]);
        items[i] = {Prefix(name), Prefix(name, 8), Prefix(name, 16), i};
    }
    std::sort(items.begin(), items.end(), [&](const TextItem& a, const TextItem& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        if (a.third != b.third) return a.third < b.third;
        return CompareNoCase(SortName(rows[a.row]), SortName(rows[b.row])) < 0;
    });
    std::vector<uint32_t> order(rows.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].row;
    return order;
}

// Each row's place under the Name or the Type key: the rows put in that order once, and rows
// that compare equal given one place.
std::vector<uint32_t> TextPlaces(const std::vector<CZkBkZipFileRecord>& rows, ZipSortKey key) {
    std::vector<uint32_t> extensions;
    if (key == ZipSortKey::Type)
        extensions = TextRanks(rows, SortExtension);
    std::vector<TextItem> items(rows.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
        const std::string_view name = SortName(rows[i]);
        if (key == ZipSortKey::Type) {
            items[i] = {extensions[i], Prefix(name), Prefix(name, 8), i};
        } else {
            const std::string_view stem = SortStem(rows[i]);
            items[i] = {Prefix(stem), Prefix(stem, 8), Prefix(stem, 16), i};
        }
    }
    const auto compare = [&](const TextItem& a, const TextItem& b) {
        const int result = a.first != b.first     ? CompareValues(a.first, b.first)
                           : a.second != b.second ? CompareValues(a.second, b.second)
                           : a.third != b.third   ? CompareValues(a.third, b.third)
                                                  : CompareByKey(rows[a.row], rows[b.row], key);
        return result;
    };
    std::sort(items.begin(), items.end(), [&](const TextItem& a, const TextItem& b) { return compare(a, b) < 0; });
    std::vector<uint32_t> places(rows.size());
    uint32_t place = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && compare(items[i - 1], items[i]) != 0) ++place;
        places[items[i].row] = place;
    }
    return places;
}

// A row's key as one number that orders as the key does.
uint64_t NumericKey(const CZkBkZipFileRecord& row, uint32_t r, const ZipSortKeys& keys, ZipSortKey key) {
    switch (key) {
    case ZipSortKey::Unsorted: return row.index;
    case ZipSortKey::Type: return keys.type[r];
    case ZipSortKey::Name: return keys.name[r];
    case ZipSortKey::Date: return static_cast<uint64_t>(row.modified) ^ (uint64_t{1} << 63);
    case ZipSortKey::Size: return row.size;
    case ZipSortKey::Compressed: return row.compressed;
    case ZipSortKey::Path: return (uint64_t{keys.path[r]} << 32) | keys.name[r];
    case ZipSortKey::Crc: return row.crc;
    case ZipSortKey::Attributes: return (uint64_t{row.attributes} << 32) | keys.name[r];
    }
    return 0;
}

struct KeyedRow {
    uint64_t key;
    uint32_t row;
};

// Orders the rows by their keys, a byte at a time from the lowest (a radix sort): stable, so rows
// of equal keys keep their order, and linear in the rows. Bytes every key shares are passed over.
void RadixSort(std::vector<KeyedRow>& items) {
    constexpr int kBytes = 8;
    std::vector<std::array<uint32_t, 256>> counts(kBytes);
    for (auto& count : counts) count.fill(0);
    for (const KeyedRow& item : items)
        for (int b = 0; b < kBytes; ++b) ++counts[b][(item.key >> (8 * b)) & 0xFF];
    std::vector<KeyedRow> spare(items.size());
    for (int b = 0; b < kBytes; ++b) {
        std::array<uint32_t, 256>& count = counts[b];
        if (std::find(count.begin(), count.end(), static_cast<uint32_t>(items.size())) != count.end()) continue;
        uint32_t start = 0;
        for (uint32_t& c : count) {
            const uint32_t n = c;
            c = start;
            start += n;
        }
        for (const KeyedRow& item : items) spare[count[(item.key >> (8 * b)) & 0xFF]++] = item;
        items.swap(spare);
    }
}

// Reorders `order` as a stable sort with CompareRecords(parameter) would.
void SortOrder(const std::vector<CZkBkZipFileRecord>& rows, const ZipSortKeys& keys, std::vector<uint32_t>& order,
               int parameter) {
    const ZipSortKey key = static_cast<ZipSortKey>(parameter & 0x0F);
    // turned round, a key sorts descending while rows of equal keys keep their order
    const uint64_t flip = (parameter & kSortDescending) ? ~uint64_t{0} : 0;
    std::vector<KeyedRow> items(order.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t r = order[i];
        items[i] = {NumericKey(rows[r], r, keys, key) ^ flip, r};
    }
    RadixSort(items);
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

int CompareTextNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b); }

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

ZipSortKeys MakeSortKeys(const std::vector<CZkBkZipFileRecord>& rows) {
    ZipSortKeys keys;
    keys.name = TextPlaces(rows, ZipSortKey::Name);
    keys.type = TextPlaces(rows, ZipSortKey::Type);
    keys.path = TextRanks(rows, SortPath);
    keys.byShownName = ShownNameOrder(rows);
    return keys;
}

void ZipSortState::Sort(const std::vector<CZkBkZipFileRecord>& rows, const ZipSortKeys& keys,
                        std::vector<uint32_t>& order) {
    if (m_reverseOnSameKey && m_key == m_lastSorted) {
        std::reverse(order.begin(), order.end());
    } else if (keys.Fits(rows.size())) {
        // Rows equal under the key keep their order among themselves.
        SortOrder(rows, keys, order, Parameter());
    } else {
        SortOrder(rows, MakeSortKeys(rows), order, Parameter());
    }
    m_lastSorted = m_key;
}

}  // namespace engine
