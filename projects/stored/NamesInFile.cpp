#include "projects/stored/NamesInFile.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/CIniFile.h"
#include "platform/core/TextParts.h"
#include "projects/stored/SettingsExchange.h"

namespace projects {
namespace {

// The name as the reading compares it loosely: without blanks around it, in small letters (ASCII).
std::string Loose(std::string_view name) {
    std::string loose(platform::TrimSpace(name));
    std::transform(loose.begin(), loose.end(), loose.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return loose;
}

bool IsPlainAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name as a message shows it: a byte that is no part of UTF-8 (a Latin-1 letter) as U+FFFD, as
// the windows show it.
std::string Shown(std::string_view name) {
    std::string shown;
    for (size_t at = 0; at < name.size();) {
        const size_t length = platform::Utf8SequenceLength(name, at);
        shown.append(length > 0 ? name.substr(at, length) : std::string_view("\xEF\xBF\xBD"));
        at += length > 0 ? length : 1;
    }
    return shown;
}

// How `written` differs from the name the program writes, after "falta: ", the name shown between
// `open` and `close`. Built by appending (GCC 12 at -O3 took `"[" + std::string(...) + "]"` for
// overlapping copies, -Wrestrict).
std::string HowWritten(std::string_view written, char open, char close) {
    std::string told = platform::TrimSpace(written).size() != written.size() ? "tiene blancos alrededor del nombre, " : "";
    told += "está escrita ";
    told += open;
    told += Shown(written);
    told += close;
    return told;
}

// The section `wanted`, missing, as the file holds it another way.
platform::Error MisspelledSection(const CIniFile& ini, const std::string& wanted) {
    const auto told = [&](const std::string& what) {
        return platform::Error("", ini.GetPath(), "la sección [" + wanted + "] " + what);
    };
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        const std::string& name = ini.GetSectionName(s);
        // "[Main] " is read as the section "Main]": the last character closes the name.
        const std::string_view bare = platform::TrimSpace(name, platform::TrimEnds::Back);
        if (bare.ends_with(']') && Loose(bare.substr(0, bare.size() - 1)) == Loose(wanted))
            return told("no se lee: su línea tiene más caracteres después de \"]\"");
        if (Loose(name) == Loose(wanted))
            return told("falta: " + HowWritten(name, '[', ']'));
    }
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        const std::string& name = ini.GetSectionName(s);
        if (!IsPlainAscii(name)) {
            std::string what = "falta: el archivo tiene en su lugar la sección [";
            what += Shown(name);
            what += "], cuyo nombre no es ASCII";
            return told(what);
        }
    }
    return {};
}

// The key `wanted` of a section that is there, missing, as the section holds it another way.
platform::Error MisspelledKey(const CIniFile& ini, const std::string& section, const std::string& wanted) {
    const CZkStringList* lines = ini.GetSection(section);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        const std::string text = lines->GetItem(i).GetText();
        const std::string_view key = KeyOfLine(text);
        if (!key.empty() && key != wanted && Loose(key) == Loose(wanted))
            return platform::Error("", ini.GetPath(),
                                   DamagedKeyText(section, wanted, "falta: " + HowWritten(key, '"', '"')));
    }
    return {};
}

}  // namespace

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

platform::Error FindMisspelledName(const CIniFile& ini) {
    // a copy: the look at the file's sections must not move the list under the loop
    const std::vector<CIniFile::MissedName> missedNames = ini.GetMissedNames();
    for (const CIniFile::MissedName& missed : missedNames) {
        platform::Error found =
            missed.key.empty() ? MisspelledSection(ini, missed.section) : MisspelledKey(ini, missed.section, missed.key);
        if (found.IsSet())
            return found;
    }
    return {};
}

}  // namespace projects
