/*
 * Splits stored lines at the separator, refuses texts that would break such a line, and bounds the
 * numbers that come from a file. The wording functions are called once a value has failed its
 * strict reading and only choose how to describe it. CheckFieldText builds on CheckLineText, so a
 * field obeys the rule of a whole line and the separator rule as well.
 */
#include "projects/stored/StoredFields.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/CIniFile.h"
#include "platform/core/TextParts.h"

namespace projects {

namespace {
constexpr std::string_view kBlanksAroundValue = "tiene blancos alrededor de su valor";
}  // namespace

std::string_view NotANumberText(std::string_view text) {
    const std::string_view bare = platform::TrimSpace(text);
    int64_t value = 0;
    const auto [stop, failed] = std::from_chars(bare.data(), bare.data() + bare.size(), value);
    // Blanks are blamed only when they are the sole fault: " 12 " trims to "12", which parses
    // whole, while " 12x" is still not a number after trimming and gets the general wording.
    const bool numberInBlanks = bare.size() != text.size() && !bare.empty() && failed == std::errc() &&
                                stop == bare.data() + bare.size();
    return numberInBlanks ? kBlanksAroundValue : "no es un número";
}

std::string_view NotABoolText(std::string_view text) {
    const std::string_view bare = platform::TrimSpace(text);
    return bare.size() != text.size() && (bare == "0" || bare == "1") ? kBlanksAroundValue : "no es 0 ni 1";
}

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    // Without this return the loop would give one empty field for an empty line.
    if (line.empty())
        return fields;
    // Every separator opens another field, even at the end: "a;;b" gives "a", "" and "b", and "a;"
    // gives "a" and "".
    for (;;) {
        const size_t end = line.find(kFieldSeparator);
        fields.emplace_back(line.substr(0, end));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end + 1);
    }
    return fields;
}

const std::string& Field(const std::vector<std::string>& fields, size_t n) {
    // Static, because the function returns a reference: the empty text must outlive the call. The
    // other result lives only as long as the caller's vector.
    static const std::string empty;
    return n < fields.size() ? fields[n] : empty;
}

// A refused value: the text alone, which the windows show as it is.
platform::Error Refused(std::string_view what, std::string_view problem) {
    return platform::Error("", "", std::string(what) + " no debe contener " + std::string(problem));
}

platform::Status CheckFieldText(std::string_view text, std::string_view what) {
    if (text.find(kFieldSeparator) != std::string_view::npos)
        return Refused(what, "\";\"");
    return CheckLineText(text, what);
}

platform::Status CheckLineText(std::string_view text, std::string_view what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return Refused(what, "saltos de línea");
    return {};
}

int StoredLineCount(const CIniFile& ini, std::string_view section, std::string_view key, platform::Error* damage) {
    const int count = ini.GetInt(section, key, 0);
    const CZkStringList* lines = ini.FindSection(section);
    const int lineCount = lines ? lines->GetCount() : 0;
    // Each item takes a line of its own, so an honest count cannot exceed the section's lines; a
    // section that is not found counts as zero lines.
    if (count >= 0 && count <= lineCount)
        return std::min(count, kMaxStoredCount);
    if (damage) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        *damage = platform::Error("", ini.GetPath(),
                                  "[" + std::string(section) + "] " + std::string(key) + " is " + std::to_string(count) +
                                      (count < 0 ? ", below zero"
                                                 : " but the section has only " + std::to_string(lineCount) + " lines"));
#pragma GCC diagnostic pop
    }
    // A count of 9 in a section of 3 lines becomes 3, and -1 becomes 0. The bound holds whether or
    // not the caller asked for the error.
    return count < 0 ? 0 : std::min(lineCount, kMaxStoredCount);
}

bool ClampInt(int& value, int low, int high) {
    // Both limits are allowed values, and `low` must not be above `high`.
    if (value < low) {
        value = low;
        return true;
    }
    if (value > high) {
        value = high;
        return true;
    }
    return false;
}

}  // namespace projects
