/*
 * Turns the texts of a settings file into typed members and remembers the first one that could not
 * be read. The bool reader and Number take a key's text from the ini file, fall back to the
 * caller's default when it is empty or malformed, and report through NoteDamage, which keeps a
 * single error in m_damage. RequireEveryKey, MayBeAbsent and LeaveToCaller change what counts as
 * damage, so they must be called before the keys they concern are read.
 */
#include "projects/stored/SettingsExchange.h"

#include <charconv>
#include <system_error>

namespace projects {

void SettingsReader::operator()(std::string_view section, std::string_view key, bool& value, bool byDefault) {
    const std::string text = m_ini.GetString(section, key, "");
    if (text.empty())
        NoteIfAbsent(section, key);
    value = text.empty() ? byDefault : text == "1";
    if (!text.empty() && text != "0" && text != "1") {
        value = byDefault;
        NoteDamage(section, key, NotABoolText(text));
    }
}

int64_t SettingsReader::Number(std::string_view section, std::string_view key, int64_t byDefault, int64_t low,
                               int64_t high) {
    const std::string text = m_ini.GetString(section, key, "");
    if (text.empty()) {
        NoteIfAbsent(section, key);
        return byDefault;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // The parse has to stop exactly at the end of the text: "12x" yields 12 but stops at the "x",
    // so it is damage and not 12.
    const auto [stop, failed] = std::from_chars(text.data(), end, value);
    if (failed != std::errc() || stop != end) {
        NoteDamage(section, key, NotANumberText(text));
        return byDefault;
    }
    if (value < low || value > high) {
        NoteDamage(section, key, "está fuera de su rango");
        return byDefault;
    }
    return value;
}

void SettingsReader::RequireKey(std::string_view section, std::string_view key) {
    if (!m_ini.KeyExists(section, key))
        NoteDamage(section, key, "falta");
}

void SettingsReader::NoteIfAbsent(std::string_view section, std::string_view key) {
    // The exemption compares the key alone, whatever its section, and m_mayBeAbsent holds one key
    // at a time.
    if (!m_everyKey || key == m_mayBeAbsent)
        return;
    if (m_ini.KeyExists(section, key))
        NoteDamage(section, key, "está vacía");
    else
        NoteDamage(section, key, "falta");
}

void SettingsReader::NoteDamage(std::string_view section, std::string_view key, std::string_view what) {
    // Later damage is dropped, so the error names the first bad key; the member has its default
    // either way.
    if (!m_damage.IsSet() && key != m_leftToCaller)
        m_damage = platform::Error("", m_ini.GetPath(), DamagedKeyText(section, key, what));
}

std::string DamagedKeyText(std::string_view section, std::string_view key, std::string_view what) {
    return "la clave " + std::string(key) + " de la sección [" + std::string(section) + "] " + std::string(what);
}

void SettingsTextCheck::Check(std::string_view text, std::string_view what) {
    if (const platform::Status checked = CheckLineText(text, what); !checked)
        m_error = checked.GetError();
}

}  // namespace projects
