#pragma once
// Type-to-find in the archive windows' lists: the next row, in the order the list shows, whose
// shown name begins with the text typed (ASCII case ignored, as the sorts compare). The rows that
// begin with a text lie together in the sort keys' name order, found there by two binary searches,
// so that a key typed in a list of a million rows costs the rows that match, not a text made for
// every row.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/archives/CZkBkZipFileRecord.h"
#include "engine/archives/ZipSort.h"

namespace engine {

// The list position (into `order`, the rows in list order) of the first row at or after position
// `from`, going round to the top, whose shown name begins with `prefix`; -1 when none does.
// `positions` is each row's list position (the inverse of `order`). Keys that do not fit the rows
// are passed over for a walk along the list.
int64_t FindRowBeginningWith(const std::vector<CZkBkZipFileRecord>& rows, const ZipSortKeys& keys,
                             const std::vector<uint32_t>& order, const std::vector<uint32_t>& positions,
                             std::string_view prefix, uint32_t from);

}  // namespace engine
