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
        NoteDamage(section, key, "is neither 0 nor 1");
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
    const auto [stop, failed] = std::from_chars(text.data(), end, value);
    if (failed != std::errc() || stop != end) {
        NoteDamage(section, key, "is not a number");
        return byDefault;
    }
    if (value < low || value > high) {
        NoteDamage(section, key, "lies outside its range");
        return byDefault;
    }
    return value;
}

void SettingsReader::RequireKey(std::string_view section, std::string_view key) {
    if (!m_ini.KeyExists(section, key))
        NoteDamage(section, key, "is missing");
}

void SettingsReader::NoteIfAbsent(std::string_view section, std::string_view key) {
    if (!m_everyKey)
        return;
    if (m_ini.KeyExists(section, key))
        NoteDamage(section, key, "is empty");
    else
        NoteDamage(section, key, "is missing");
}

void SettingsReader::NoteDamage(std::string_view section, std::string_view key, const char* what) {
    if (!m_damage.IsSet() && key != m_leftToCaller)
        m_damage = platform::Error("reading", m_ini.GetPath(),
                                   "the setting " + std::string(key) + " of [" + std::string(section) + "] " + what);
}

void SettingsTextCheck::Check(std::string_view text, std::string_view what) {
    if (const platform::Status checked = CheckLineText(text, what); !checked)
        m_error = checked.GetError();
}

}  // namespace projects
