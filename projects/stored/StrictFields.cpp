/*
 * Reads the fields of one stored line and keeps the first fault found. The constructor splits the
 * line, the readers return a usable number even for a bad field, and Result tells whether any of
 * it may be believed, so it has to be asked after the last read.
 */
#include "projects/stored/StrictFields.h"

#include <charconv>
#include <system_error>

#include "projects/stored/StoredFields.h"

namespace projects {

StrictFields::StrictFields(std::string_view line) : m_fields(SplitFields(line)) {}

const std::string& StrictFields::Text(size_t n) const { return Field(m_fields, n); }

void StrictFields::RequireCount(size_t low, size_t high) {
    // An earlier fault is kept, so calling this before the field reads makes a short line be
    // reported as such and not as an empty field.
    if (!m_damage.empty() || (m_fields.size() >= low && m_fields.size() <= high))
        return;
    const std::string wanted = low == high ? std::to_string(low) : std::to_string(low) + " a " + std::to_string(high);
    m_damage = "no se puede leer: tiene " + std::to_string(m_fields.size()) +
               (m_fields.size() == 1 ? " campo" : " campos") + " y deben ser " + wanted;
}

int64_t StrictFields::Number(size_t n, int64_t low, int64_t high) {
    const std::string& text = Text(n);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failed] = std::from_chars(text.data(), end, value);
    // A field the line lacks reads as empty text and ends here too.
    if (text.empty() || failed != std::errc() || stop != end) {
        Damage(n, NotANumberText(text));
        return low;
    }
    if (value < low || value > high) {
        Damage(n, "está fuera de su rango");
        return low;
    }
    return value;
}

int64_t StrictFields::NumberOr(size_t n, int64_t low, int64_t high, int64_t whenEmpty) {
    // `whenEmpty` is returned as given, without being held to low..high.
    return Text(n).empty() ? whenEmpty : Number(n, low, high);
}

void StrictFields::Damage(size_t n, std::string_view problem) {
    // People count fields from 1, so index 1 is told as "el campo 2".
    if (m_damage.empty())
        m_damage = "no se puede leer: el campo " + std::to_string(n + 1) + " (\"" + Text(n) + "\") " + std::string(problem);
}

platform::Status StrictFields::Result() const {
    if (m_damage.empty())
        return {};
    return platform::Error("", "", m_damage);
}

}  // namespace projects
