#include "projects/stored/NamesInFile.h"

#include <string>
#include <unordered_set>

#include "common/CIniFile.h"
#include "platform/core/TextParts.h"
#include "projects/stored/SettingsExchange.h"

namespace projects {

std::string_view KeyOfLine(std::string_view line) {
    line = platform::TrimSpace(line, platform::TrimEnds::Front);
    const size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

platform::Error FindRepeatedName(const CIniFile& ini) {
    std::unordered_set<std::string> sections;
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        const std::string& section = ini.GetSectionName(s);
        if (!sections.insert(section).second)
            return platform::Error("", ini.GetPath(), "la sección [" + section + "] está repetida");
        const CZkStringList& lines = ini.GetSectionLines(s);
        std::unordered_set<std::string> keys;
        for (int i = 0; i < lines.GetCount(); ++i) {
            const std::string key(KeyOfLine(lines.GetItem(i).GetText()));
            if (!key.empty() && !keys.insert(key).second)
                return platform::Error("", ini.GetPath(), DamagedKeyText(section, key, "está repetida"));
        }
    }
    return {};
}

}  // namespace projects
