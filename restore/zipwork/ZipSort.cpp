#include "restore/zipwork/ZipSort.h"

#include <algorithm>
#include <string_view>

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
        const int parameter = Parameter();
        // Stable, so that rows equal under the key keep their archive order among themselves.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return CompareRecords(rows[a], rows[b], parameter) < 0;
        });
    }
    m_lastSorted = m_key;
}

}  // namespace restore
