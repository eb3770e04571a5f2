#include "projects/stored/NumberedItems.h"

#include <string>

#include "common/CIniFile.h"
#include "projects/stored/SettingsExchange.h"
#include "projects/stored/StoredFields.h"

namespace projects {
namespace {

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
    std::string Told(int index) const {
        return as == NumberedAs::Sections ? "la sección [" + Name(index) + "]" : "la clave " + Name(index);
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
    if (count < 0 || count > kMaxStoredCount) {
        note("está fuera de su rango");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (!items.Present(i)) {
            note("es " + std::to_string(count) + " pero falta " + items.Told(i));
            return i;
        }
    }
    if (items.Present(count))
        note("es " + std::to_string(count) + " pero " +
             (as == NumberedAs::Sections ? "el archivo tiene también " : "la sección tiene también ") +
             items.Told(count));
    return count;
}

}  // namespace projects
