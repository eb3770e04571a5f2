#include "projects/stored/NamesInFile.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/CIniFile.h"
#include "platform/core/TextParts.h"
#include "projects/stored/SettingsExchange.h"

namespace projects {
namespace {

// Letters outside ASCII that fold to ASCII ones, as Unicode folds case (and a Turkish dotted
// capital I and dotless small i): to whoever reads it, a name written with one of them is the
// name the program reads.
struct AsciiFold {
    std::string_view letter;  // UTF-8
    std::string_view ascii;
};
constexpr AsciiFold kAsciiFolds[] = {
    {"\u00DF", "ss"}, {"\u0130", "i"},  {"\u0131", "i"},  {"\u017F", "s"},   {"\u1E9E", "ss"},
    {"\u212A", "k"},  {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"},  {"\uFB03", "ffi"},
    {"\uFB04", "ffl"}, {"\uFB05", "st"}, {"\uFB06", "st"},
};

// The name as the reading compares it loosely: without blanks around it, in small letters, the
// letters of kAsciiFolds as the ASCII ones they fold to.
std::string Loose(std::string_view name) {
    name = platform::TrimSpace(name);
    std::string loose;
    loose.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const char c = name[at];
        const auto fold = static_cast<unsigned char>(c) < 0x80
                              ? std::end(kAsciiFolds)
                              : std::find_if(std::begin(kAsciiFolds), std::end(kAsciiFolds),
                                             [&](const AsciiFold& f) { return name.substr(at).starts_with(f.letter); });
        if (fold != std::end(kAsciiFolds)) {
            loose += fold->ascii;
            at += fold->letter.size();
            continue;
        }
        loose += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        ++at;
    }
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

// How `written` differs from the name the program writes: after "falta: " where the name is
// missing, after "está repetida: " where it is there too (`again`); the name shown between `open`
// and `close`. Built by appending (GCC 12 at -O3 took `"[" + std::string(...) + "]"` for
// overlapping copies, -Wrestrict).
std::string HowWritten(std::string_view written, char open, char close, bool again) {
    std::string told = platform::TrimSpace(written).size() != written.size() ? "tiene blancos alrededor del nombre, " : "";
    told += again ? "también está escrita " : "está escrita ";
    told += open;
    told += Shown(written);
    told += close;
    return told;
}

// The file's names as the loose comparison sees them, each worked out once: a project of many
// roots has thousands of names.
class LooseNames {
public:
    explicit LooseNames(const CIniFile& ini) : m_ini(ini) {
        for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
            const std::string& name = ini.GetSectionName(s);
            m_sections[Loose(name)].push_back(s);
            if (name.find(']') != std::string::npos)
                m_bracketed.push_back(s);
            if (!IsPlainAscii(name))
                m_notAscii.push_back(s);
        }
    }
    // In the file's order, the sections that may be `looseWanted` written another way: those of
    // its loose spelling, and those whose name holds a "]" (a line with more after its "]").
    std::vector<size_t> Sections(const std::string& looseWanted) const {
        const auto same = m_sections.find(looseWanted);
        std::vector<size_t> found = m_bracketed;
        if (same != m_sections.end())
            found.insert(found.end(), same->second.begin(), same->second.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
    const std::vector<size_t>& SectionsNotAscii() const { return m_notAscii; }
    // The keys of the first section called `section`, each with its loose spelling.
    const std::vector<std::pair<std::string, std::string>>& Keys(const std::string& section) {
        const auto [at, added] = m_keys.try_emplace(section);
        const CZkStringList* lines = added ? m_ini.GetSection(section) : nullptr;
        for (int i = 0; lines && i < lines->GetCount(); ++i) {
            std::string key(KeyOfLine(lines->GetItem(i).GetText()));
            if (!key.empty())
                at->second.emplace_back(Loose(key), std::move(key));
        }
        return at->second;
    }

private:
    const CIniFile& m_ini;
    std::unordered_map<std::string, std::vector<size_t>> m_sections;
    std::vector<size_t> m_bracketed;
    std::vector<size_t> m_notAscii;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> m_keys;
};

// The section `wanted`, as the file holds it another way too (`name.found`) or only (missing).
platform::Error SectionWrittenAnotherWay(const CIniFile& ini, const LooseNames& loose,
                                         const CIniFile::LookedUpName& name) {
    const std::string& wanted = name.section;
    const auto told = [&](const std::string& what) {
        return platform::Error("", ini.GetPath(), "la sección [" + wanted + "] " + what);
    };
    const std::string looseWanted = Loose(wanted);
    for (const size_t s : loose.Sections(looseWanted)) {
        const std::string& section = ini.GetSectionName(s);
        if (section == wanted)
            continue;
        // "[Main]x" is read as the section "Main]", "[Main] ; x]" as "Main] ; x": the last
        // character closes the name.
        const size_t close = section.find(']');
        if (close != std::string::npos && Loose(std::string_view(section).substr(0, close)) == looseWanted)
            return told(name.found ? "está repetida: otra línea suya tiene más caracteres después de \"]\""
                                   : "no se lee: su línea tiene más caracteres después de \"]\"");
        if (Loose(section) == looseWanted)
            return told((name.found ? "está repetida: " : "falta: ") + HowWritten(section, '[', ']', name.found));
    }
    if (!name.found && !loose.SectionsNotAscii().empty()) {
        std::string what = "falta: el archivo tiene en su lugar la sección [";
        what += Shown(ini.GetSectionName(loose.SectionsNotAscii().front()));
        what += "], cuyo nombre no es ASCII";
        return told(what);
    }
    return {};
}

// The key `wanted` of a section that is there, as the section holds it another way too
// (`name.found`) or only (missing).
platform::Error KeyWrittenAnotherWay(const CIniFile& ini, LooseNames& loose, const CIniFile::LookedUpName& name) {
    const std::string looseWanted = Loose(name.key);
    for (const auto& [looseKey, key] : loose.Keys(name.section)) {
        if (key != name.key && looseKey == looseWanted)
            return platform::Error("", ini.GetPath(),
                                   DamagedKeyText(name.section, name.key,
                                                  (name.found ? "está repetida: " : "falta: ") +
                                                      HowWritten(key, '"', '"', name.found)));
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
    LooseNames loose(ini);
    // a copy: the look at the file's sections must not move the list under the loop
    const std::vector<CIniFile::LookedUpName> names = ini.GetLookedUpNames();
    for (const CIniFile::LookedUpName& name : names) {
        platform::Error found = name.key.empty() ? SectionWrittenAnotherWay(ini, loose, name)
                                                 : KeyWrittenAnotherWay(ini, loose, name);
        if (found.IsSet())
            return found;
    }
    return {};
}

}  // namespace projects
