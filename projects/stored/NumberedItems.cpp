/*
 * Checks a stored count against the numbered sections or keys really in the file and returns how
 * many can be read from 0 up. Items answers what the file holds under a prefix, by section name or
 * by key; ReadNumberedCount reads the count, then looks for a gap below it and for an item at or
 * above it. A damage already noted is kept, so one Error can go through several calls and still
 * hold the first.
 */
#include "projects/stored/NumberedItems.h"

#include <charconv>
#include <string>
#include <system_error>

#include "common/CIniFile.h"
#include "projects/stored/NamesInFile.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"

namespace projects {
namespace {

// Borrows the file and the names it is given, so it must not outlive the call that builds it.
struct Items {
    const CIniFile& ini;
    std::string_view section;
    std::string_view prefix;
    NumberedAs as;

    std::string Name(int index) const { return std::string(prefix) + std::to_string(index); }
    bool Present(int index) const {
        return as == NumberedAs::Sections ? ini.GetSection(Name(index)) != nullptr : ini.KeyExists(section, Name(index));
    }
    // "la sección [Folder_2]", "la clave FType_1"
    std::string Told(std::string_view name) const {
        return as == NumberedAs::Sections ? "la sección [" + std::string(name) + "]" : "la clave " + std::string(name);
    }
    // Whether `name` is an item's, numbered `count` or above: the prefix and a decimal number.
    bool Beyond(std::string_view name, int count) const {
        if (!name.starts_with(prefix) || name.size() == prefix.size())
            return false;
        const std::string_view digits = name.substr(prefix.size());
        // Tested before from_chars, which would take "-1" as a number and read "2x" as 2.
        if (digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        int index = 0;
        const auto [stop, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // On overflow from_chars leaves index at 0, so its error is tested too: a number too large
        // for an int is beyond any count.
        return failed == std::errc::result_out_of_range || index >= count;
    }
    // The first item in the file numbered `count` or above, wherever it stands (after a gap too);
    // empty when there is none.
    std::string FirstBeyond(int count) const {
        if (as == NumberedAs::Sections) {
            for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
                if (Beyond(ini.GetSectionName(s), count))
                    return ini.GetSectionName(s);
            }
            return {};
        }
        const CZkStringList* lines = ini.GetSection(section);
        for (int i = 0; lines && i < lines->GetCount(); ++i) {
            const std::string text = lines->GetItem(i).GetText();
            if (const std::string_view key = KeyOfLine(text); Beyond(key, count))
                return std::string(key);
        }
        return {};
    }
};

}  // namespace

int ReadNumberedCount(const CIniFile& ini, std::string_view section, std::string_view key, std::string_view itemPrefix,
                      NumberedAs as, platform::Error* damage) {
    const Items items{ini, section, itemPrefix, as};
    const auto note = [&](const std::string& what) {
        if (damage && !damage->IsSet())
            *damage = platform::Error("", ini.GetPath(), DamagedKeyText(section, key, what));
    };
    if (!ini.KeyExists(section, key)) {
        if (items.Present(0))
            note("falta");
        return 0;
    }
    SettingsReader reader(ini);
    reader.RequireEveryKey();  // a count stored empty is no count
    int32_t count = 0;
    reader(section, key, count, 0);
    if (reader.Damage().IsSet()) {
        if (damage && !damage->IsSet())
            *damage = reader.Damage();
        return 0;
    }
    // The range comes before the loop, so a damaged count cannot ask for more than kMaxStoredCount
    // lookups.
    if (count < 0 || count > kMaxStoredCount) {
        note("está fuera de su rango");
        return 0;
    }
    // With a count of 3 and only Folder_0 and Folder_2 in the file, this stops at 1 and returns 1:
    // Folder_2 is not among the items read.
    for (int i = 0; i < count; ++i) {
        if (!items.Present(i)) {
            note("es " + std::to_string(count) + " pero falta " + items.Told(items.Name(i)));
            return i;
        }
    }
    // Items beyond the count do not change the result: a count of 1 with Folder_1 present still
    // returns 1, and only `damage` tells of the other.
    if (const std::string beyond = items.FirstBeyond(count); !beyond.empty())
        note("es " + std::to_string(count) + " pero " +
             (as == NumberedAs::Sections ? "el archivo tiene también " : "la sección tiene también ") +
             items.Told(beyond));
    return count;
}

}  // namespace projects
