#pragma once
// One list of a settings file's keys serves every job done on them. A settings class lists each
// stored setting once, in the file's order, in a function template over the job:
//
//     template <class Job, class Settings>
//     void ExchangeMain(Job& job, Settings& s) {
//         job(kMain, "Description", s.Description, "", "La descripción");
//         job(kMain, "bScheduleEnable", s.bScheduleEnable, true);
//     }
//
// Each line gives the section, the key, the member and the value the reader gives a missing or
// empty key (a text that must stay on one line also says what it is, for the refusal message).
// SettingsReader fills the members, SettingsWriter writes them in that order (the order of the
// keys in the file), SettingsTextCheck refuses a text with a line break before anything is written.
// The member's type says how it is stored: bool as "1"/"0", numbers and enum types as decimal
// numbers, texts as they are, a password scrambled. A value wrapped in Fixed is written but never
// read back: the reader sets that value whatever the file holds.

#include <cstdint>
#include <climits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/CIniFile.h"
#include "common/CZkBkPassword.h"
#include "projects/stored/StoredEnumRange.h"
#include "projects/stored/StoredFields.h"

namespace projects {

// A setting that is stored but read back as this value.
template <class T>
struct Fixed {
    T value;
};
template <class T>
Fixed(T) -> Fixed<T>;

// A list stored as a count and one numbered key per item ("<count key>=n", "<item prefix>0=...").
// Items are texts, or records with ToText, a static FromText and the Name a refusal quotes.
template <class Vector>
struct StoredList {
    using Item = std::remove_const_t<typename Vector::value_type>;
    Vector& items;
    const char* countKey;
    const char* itemPrefix;
    const char* what;  // the refusal message's subject for an item, which the item's name follows

    static std::string NameOf(const Item& item) {
        if constexpr (std::is_same_v<Item, std::string>)
            return item;
        else
            return item.Name();
    }
};
template <class Vector>
StoredList(Vector&, const char*, const char*, const char*) -> StoredList<Vector>;

// Fills the members; a missing or empty key gives its default (damage where every key is required,
// RequireEveryKey). A value that is there but cannot be read as its type (a bool not "0" or "1", a number with anything else in it) or lies outside its
// range (StoredEnumRange) gets the default too, and the first such key is kept (Damage): the caller must not take the
// default for the user's choice.
class SettingsReader {
public:
    explicit SettingsReader(const CIniFile& ini) : m_ini(ini) {}

    void operator()(std::string_view section, std::string_view key, std::string& value, std::string_view byDefault,
                    const char* = nullptr) {
        if (m_everyKey)
            RequireKey(section, key);
        value = m_ini.GetString(section, key, byDefault);
    }
    void operator()(std::string_view section, std::string_view key, bool& value, bool byDefault);
    void operator()(std::string_view section, std::string_view key, int32_t& value, int32_t byDefault) {
        value = static_cast<int32_t>(Number(section, key, byDefault, INT32_MIN, INT32_MAX));
    }
    // Stored as a signed number (SettingsWriter): both readings are taken.
    void operator()(std::string_view section, std::string_view key, uint32_t& value, uint32_t byDefault) {
        value = static_cast<uint32_t>(Number(section, key, byDefault, INT32_MIN, UINT32_MAX));
    }
    void operator()(std::string_view section, std::string_view key, int64_t& value, int64_t byDefault) {
        value = Number(section, key, byDefault, INT64_MIN, INT64_MAX);
    }
    template <class Enum>
        requires std::is_enum_v<Enum>
    void operator()(std::string_view section, std::string_view key, Enum& value, Enum byDefault) {
        int64_t low = INT32_MIN;
        int64_t high = INT32_MAX;
        if constexpr (HasStoredRange<Enum>) {
            low = StoredEnumRange<Enum>::kMin;
            high = StoredEnumRange<Enum>::kMax;
        }
        value = static_cast<Enum>(Number(section, key, static_cast<int>(byDefault), low, high));
    }
    void operator()(std::string_view section, std::string_view key, CZkBkPassword& value, std::string_view byDefault) {
        value.SetScrambled(m_ini.GetString(section, key, byDefault));
    }
    template <class T>
    void operator()(std::string_view, std::string_view, T& value, Fixed<T> fixed) {
        value = fixed.value;
    }
    // A count beyond the section's lines is bounded to them (StoredLineCount).
    template <class Vector>
    void operator()(std::string_view section, StoredList<Vector> list);

    // The first value that could not be read, naming its key and section; none when all could. A
    // key whose damage the caller judges itself (LeaveToCaller) is not kept here.
    const platform::Error& Damage() const { return m_damage; }
    void LeaveToCaller(std::string_view key) { m_leftToCaller = key; }
    // From here on a key that is not in the file, and a number or a bool stored empty, is damage
    // too: for the sections this program always writes whole, where a missing key is a damaged
    // line (its name or its "=" changed), not the setting of an older file.
    void RequireEveryKey() { m_everyKey = true; }
    // A key such a section may lack after all: its default is exact (a folder entry's Level, the
    // depth of its path), so its absence changes nothing that is stored.
    void MayBeAbsent(std::string_view key) { m_mayBeAbsent = key; }
    // A key read apart (a list's count) that such a section always holds: its absence is damage.
    void RequireKey(std::string_view section, std::string_view key);

private:
    // The number the key holds within [low, high], else byDefault (and the damage is noted).
    int64_t Number(std::string_view section, std::string_view key, int64_t byDefault, int64_t low, int64_t high);
    void NoteDamage(std::string_view section, std::string_view key, std::string_view what);
    // A number or a bool with no value: damage where every key is required.
    void NoteIfAbsent(std::string_view section, std::string_view key);

    const CIniFile& m_ini;
    platform::Error m_damage;
    std::string_view m_leftToCaller;
    std::string_view m_mayBeAbsent;
    bool m_everyKey = false;
};

class SettingsWriter {
public:
    explicit SettingsWriter(CIniFile& ini) : m_ini(ini) {}

    template <class T, class Default>
    void operator()(std::string_view section, std::string_view key, const T& value, const Default&,
                    const char* = nullptr) {
        if constexpr (std::is_same_v<T, bool>)
            m_ini.SetBool(section, key, value);
        else if constexpr (std::is_same_v<T, std::string>)
            m_ini.SetString(section, key, value);
        else if constexpr (std::is_same_v<T, CZkBkPassword>)
            m_ini.SetString(section, key, value.GetScrambled());
        else if constexpr (std::is_same_v<T, int64_t>)
            m_ini.SetInt64(section, key, value);
        else
            m_ini.SetInt(section, key, static_cast<int>(value));
    }
    template <class Vector>
    void operator()(std::string_view section, StoredList<Vector> list);

private:
    CIniFile& m_ini;
};

// Finds the first text that would break its line of the file. Texts without a subject are not
// checked (a password is stored scrambled, never as typed).
class SettingsTextCheck {
public:
    bool Passed() const { return !m_error.IsSet(); }
    // The first text refused; none when every text passed.
    const platform::Error& GetError() const { return m_error; }

    template <class T, class Default>
    void operator()(std::string_view, std::string_view, const T& value, const Default&, const char* what = nullptr) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (Passed() && what)
                Check(value, what);
        }
    }
    template <class Vector>
    void operator()(std::string_view, StoredList<Vector> list) {
        for (const auto& item : list.items) {
            const std::string name = StoredList<Vector>::NameOf(item);
            if (Passed())
                Check(name, std::string(list.what) + " \"" + name + "\"");
        }
    }

private:
    void Check(std::string_view text, std::string_view what);

    platform::Error m_error;
};

// What a damaged key of a settings file is told as, for the person: "la clave <key> de la sección
// [<section>] <what>" (what: "falta", "no es un número", ...); the file's path goes beside it.
std::string DamagedKeyText(std::string_view section, std::string_view key, std::string_view what);

// ---- Lists ----------------------------------------------------------------------------------

template <class Vector>
void SettingsReader::operator()(std::string_view section, StoredList<Vector> list) {
    using Item = typename StoredList<Vector>::Item;
    list.items.assign(static_cast<size_t>(StoredLineCount(m_ini, section, list.countKey, nullptr)), Item());
    for (size_t i = 0; i < list.items.size(); ++i) {
        std::string text = m_ini.GetString(section, list.itemPrefix + std::to_string(i), "");
        if constexpr (std::is_same_v<Item, std::string>)
            list.items[i] = std::move(text);
        else
            list.items[i] = Item::FromText(text);
    }
}

template <class Vector>
void SettingsWriter::operator()(std::string_view section, StoredList<Vector> list) {
    using Item = typename StoredList<Vector>::Item;
    m_ini.SetInt(section, list.countKey, static_cast<int>(list.items.size()));
    for (size_t i = 0; i < list.items.size(); ++i) {
        if constexpr (std::is_same_v<Item, std::string>)
            m_ini.SetString(section, list.itemPrefix + std::to_string(i), list.items[i]);
        else
            m_ini.SetString(section, list.itemPrefix + std::to_string(i), list.items[i].ToText());
    }
}

}  // namespace projects
