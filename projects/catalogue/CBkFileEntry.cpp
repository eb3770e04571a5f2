#include "projects/catalogue/CBkFileEntry.h"

#include <array>
#include <charconv>

#include "common/SizeDateText.h"
#include "platform/core/LocalTimeCache.h"

namespace {

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void AppendHex(std::string& out, uint32_t value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    for (char* c = buffer; c != end; ++c) {
        if (*c >= 'a' && *c <= 'f')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
    out.append(buffer, end);
}

template <typename Number>
void AppendDecimal(std::string& out, Number value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A decimal field: the whole field must be the number.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The value of each byte as a hexadecimal digit, 16 for a byte that is none: looked up, not
// branched on, since the digits of a checksum are random.
constexpr std::array<uint8_t, 256> kHexDigits = [] {
    std::array<uint8_t, 256> digits{};
    digits.fill(16);
    for (int i = 0; i < 10; ++i)
        digits['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        digits['a' + i] = static_cast<uint8_t>(10 + i);
        digits['A' + i] = static_cast<uint8_t>(10 + i);
    }
    return digits;
}();

// A hexadecimal field: digits of either case and nothing else, at most 32 bits (what from_chars
// reads in base 16, which took a quarter of a line's parse: the lines carry four such fields).
bool ParseHex(std::string_view text, uint32_t& value) {
    if (text.empty())
        return false;
    uint32_t result = 0;
    for (const char c : text) {
        const uint32_t digit = kHexDigits[static_cast<unsigned char>(c)];
        if (digit > 15 || result > (UINT32_MAX >> 4))
            return false;  // not a digit, or beyond 32 bits
        result = (result << 4) | digit;
    }
    value = result;
    return true;
}

}  // namespace

std::string CBkFileEntry::ToLine() const {
    std::string line;
    line.reserve(FileName.size() + Folder.size() + 96);
    AppendLine(line, nullptr);
    return line;
}

void CBkFileEntry::AppendLine(std::string& line, platform::LocalTimeCache* times) const {
    line.append("\"").append(FileName).append("\";\"").append(Folder).append("\";");
    AppendDecimal(line, Size);
    line.push_back(';');
    const platform::LocalFields f = times ? times->Breakdown(Time) : Time.Breakdown();
    AppendTwoDigits(line, f.day);
    line.push_back('/');
    AppendTwoDigits(line, f.month);
    line.push_back('/');
    AppendDecimal(line, f.year);
    line.push_back(' ');
    AppendTwoDigits(line, f.hour);
    line.push_back(':');
    AppendTwoDigits(line, f.minute);
    line.push_back(':');
    AppendTwoDigits(line, f.second);
    for (const uint32_t hex : {Attributes, Crc, FolderHash, NameHash}) {
        line.push_back(';');
        AppendHex(line, hex);
    }
    line.push_back(';');
    AppendDecimal(line, ArchiveNumber);
}

platform::Status CBkFileEntry::FromLine(std::string_view value, int version, platform::LocalTimeCache* times) {
    CBkFileLine line;
    line.facts = *this;
    if (platform::Status parsed = ParseLine(value, version, times, line); !parsed)
        return parsed;
    static_cast<CBkFileFacts&>(*this) = line.facts;
    Folder = line.folder;
    FileName = line.name;
    return {};
}

platform::Status CBkFileEntry::ParseLine(std::string_view value, int version, platform::LocalTimeCache* times,
                                         CBkFileLine& line) {
    const bool quoted = version >= 102;
    const bool withHashes = version >= 103;
    const bool withAttributes = version >= 101;
    // Size, time, [attributes,] crc, [folder hash, name hash,] archive number.
    const size_t numberCount = 4 + (withAttributes ? 1 : 0) + (withHashes ? 2 : 0);
    // The numbers are the last fields, taken from the end: the name and the folder before them may
    // hold ";" (quoted layouts), and the lines come by the million, so no list of every field is made.
    std::array<std::string_view, 7> fields;
    std::string_view names = value;
    for (size_t i = numberCount; i-- > 0;) {
        const size_t semicolon = names.rfind(';');
        if (semicolon == std::string_view::npos)
            return platform::Error("", "", "faltan campos");
        fields[i] = names.substr(semicolon + 1);
        names = names.substr(0, semicolon);
    }
    // The name and the folder: at least two fields before the numbers.
    const size_t firstSemicolon = names.find(';');
    if (firstSemicolon == std::string_view::npos)
        return platform::Error("", "", "faltan campos");
    size_t n = 0;

    if (quoted) {
        // Only the sequence ";" between the name and the folder separates the two.
        const size_t separator = names.find("\";\"", 1);
        // The separator's last quote opens the folder: another one must close it.
        if (names.size() < 5 || names.front() != '"' || names.back() != '"' || separator == std::string_view::npos ||
            separator + 4 > names.size())
            return platform::Error("", "", "el nombre y la carpeta no van entre comillas");
        line.name = names.substr(1, separator - 1);
        line.folder = names.substr(separator + 3, names.size() - separator - 4);
    } else {
        line.name = names.substr(0, firstSemicolon);
        const std::string_view rest = names.substr(firstSemicolon + 1);
        line.folder = rest.substr(0, rest.find(';'));
    }

    CBkFileFacts& f = line.facts;
    bool ok = ParseNumber(fields[n++], f.Size);
    f.Time = times ? common::ParseDateTime(fields[n++], *times) : common::ParseDateTime(fields[n++]);
    f.Attributes = 0;
    if (withAttributes)
        ok = ParseHex(fields[n++], f.Attributes) && ok;
    ok = ParseHex(fields[n++], f.Crc) && ok;
    if (withHashes) {
        ok = ParseHex(fields[n++], f.FolderHash) && ok;
        ok = ParseHex(fields[n++], f.NameHash) && ok;
    }
    ok = ParseNumber(fields[n], f.ArchiveNumber) && ok;
    if (!ok)
        return platform::Error("", "", "un campo numérico no es un número");
    return {};
}

bool CBkFileEntry::StaysInsideRoot(std::string_view folder, std::string_view name, std::string_view rootPath) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    std::string_view rest(folder);
    // A folder below a root path without its closing "/" starts with one (without it, the name would
    // continue the root's own last name and land beside the root); any other leading "/" names a
    // folder outside the root.
    const bool rootNeedsSlash = !rootPath.empty() && rootPath.back() != '/';
    if (rootNeedsSlash != (!rest.empty() && rest.front() == '/'))
        return false;
    if (rootNeedsSlash)
        rest.remove_prefix(1);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return true;
}
