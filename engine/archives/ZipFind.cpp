#include "engine/archives/ZipFind.h"

#include <algorithm>

namespace engine {
namespace {

bool BeginsWith(const CZkBkZipFileRecord& row, std::string_view prefix) {
    const std::string_view name = row.ShownName();
    return name.size() >= prefix.size() && CompareTextNoCase(name.substr(0, prefix.size()), prefix) == 0;
}

// Along the list from `from`, round to the top.
int64_t WalkList(const std::vector<CZkBkZipFileRecord>& rows, const std::vector<uint32_t>& order,
                 std::string_view prefix, uint32_t from) {
    for (size_t n = 0; n < order.size(); ++n) {
        const size_t at = (from + n) % order.size();
        if (BeginsWith(rows[order[at]], prefix)) return static_cast<int64_t>(at);
    }
    return -1;
}

}  // namespace

int64_t FindRowBeginningWith(const std::vector<CZkBkZipFileRecord>& rows, const ZipSortKeys& keys,
                             const std::vector<uint32_t>& order, const std::vector<uint32_t>& positions,
                             std::string_view prefix, uint32_t from) {
    if (order.empty()) return -1;
    if (!keys.Fits(rows.size()) || positions.size() != rows.size() || order.size() != rows.size())
        return WalkList(rows, order, prefix, from);
    // the run of rows whose names begin with the prefix, in name order
    const auto& byName = keys.byShownName;
    const auto first = std::partition_point(byName.begin(), byName.end(), [&](uint32_t row) {
        const std::string_view name = rows[row].ShownName();
        return CompareTextNoCase(name.substr(0, std::min(name.size(), prefix.size())), prefix) < 0;
    });
    const auto last = std::partition_point(first, byName.end(), [&](uint32_t row) { return BeginsWith(rows[row], prefix); });
    // of them, the nearest at or after `from`, else the first from the top
    int64_t after = -1;
    int64_t top = -1;
    for (auto it = first; it != last; ++it) {
        const uint32_t position = positions[*it];
        if (position >= from && (after < 0 || position < after)) after = position;
        if (top < 0 || position < top) top = position;
    }
    return after >= 0 ? after : top;
}

}  // namespace engine
