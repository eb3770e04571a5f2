#pragma once
// A ";"-separated line of a project file read strictly: the program writes every field of its type
// and range, so a field that is not (a word where a number belongs, a number out of its range, a
// line cut short) is damage, never a value to guess. The first fault is kept as the text a damage
// names after the key, in Spanish: "no se puede leer: el campo 2 (\"semanal\") no es un número".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace projects {

class StrictFields {
public:
    explicit StrictFields(std::string_view line);

    size_t Size() const { return m_fields.size(); }
    // Field n (from 0) as it stands; empty for a field the line lacks.
    const std::string& Text(size_t n) const;

    // Damage unless the line has from `low` to `high` fields.
    void RequireCount(size_t low, size_t high);
    // Field n as a whole decimal number in low..high; otherwise damage, and `low`.
    int64_t Number(size_t n, int64_t low, int64_t high);
    // Like Number, but an empty or missing field reads as `whenEmpty`.
    int64_t NumberOr(size_t n, int64_t low, int64_t high, int64_t whenEmpty);
    // Notes that field n is damaged: `problem` says how ("no es un número").
    void Damage(size_t n, std::string_view problem);

    // Success, or a failure whose text is what a damage names after the key.
    platform::Status Result() const;

private:
    std::vector<std::string> m_fields;
    std::string m_damage;
};

}  // namespace projects
