#pragma once
// A count key and the items it counts, stored under numbered names: sections of their own
// ("[Folder_0]", "[Folder_1]", ...) or keys of the count's section ("FType_0=", "Item0="). The
// program writes a count and exactly that many items, numbered from 0 without a gap, so a count
// that is not a number, a count beyond its items (a file cut short) and items beyond the count (a
// count damaged to a smaller number, an item after a gap) are all damage: reading on as if the count were right would
// drop items in silence, and the next save would delete them from the file.

#include <string_view>

#include "platform/core/Error.h"

class CIniFile;

namespace projects {

enum class NumberedAs {
    Sections,  // item i is the section itemPrefix + i
    Keys,      // item i is the key itemPrefix + i of the count's own section
};

// The number of items there are to read: the count when it agrees with the items in the file.
// Otherwise `damage`, unless it holds a damage already, gets an Error with the file's path whose
// text names the section and the key in Spanish (projects::DamagedKeyText): "no es un número",
// "está fuera de su rango" (below zero, or above kMaxStoredCount), "es 3 pero falta la sección
// [Folder_2]", "es 1 pero el archivo tiene también la sección [Folder_1]"; the items read are then
// those present from 0 up to the first missing one, within the count. A missing count key counts
// no items; with item 0 present, that is damage too ("falta").
int ReadNumberedCount(const CIniFile& ini, std::string_view section, std::string_view key, std::string_view itemPrefix,
                      NumberedAs as, platform::Error* damage);

}  // namespace projects
