// Build-time tool: reads readable text sources and writes them, enciphered, as C++ byte arrays
// together with the key stream they are enciphered with.
//
//   MakeTextTable OUTPUT SOURCE SYMBOL [SOURCE SYMBOL ...]
//
// Source format (UTF-8): blank lines and lines starting with '#' are ignored; an entry is
//   NUMBER = "text"
// optionally followed by lines holding only a further "literal" each, joined to it without a
// separator. A literal runs from the first to the last double quote of its line and is taken as
// it is: no escapes. Numbers without an entry are empty texts; the table's count is the highest
// number + 1.
//
// Table layout (32-bit little-endian integers): count, the end offset of each text within the text
// area, then the texts back to back. The count and offsets are enciphered from key position 20
// (count) and 24 + 4k (offset k) with zero bytes left as they are; each text is enciphered from key
// position 0. The key stream is chosen here so that no non-zero header byte enciphers to 0, which
// would read back as a kept zero.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kKeyLength = 128;
constexpr size_t kMaxTextLength = 4096;
constexpr int kMaxTextNumber = 9999;
constexpr size_t kCountKeyPosition = 20;

struct Table {
    std::string source;
    std::string symbol;
    std::vector<std::string> texts;
    std::vector<uint8_t> header;  // plain count and end offsets
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// The literal of one line: everything between its first and its last double quote, taken as it
// is (so the tokens <\r> and <\n> and inner quotes need no escapes). Nothing but blanks may
// stand after the last quote.
std::string ReadLiteral(const std::string& line, size_t pos, const std::string& where) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos || line[pos] != '"')
        Fail(where, "expected a \"literal\"");
    const size_t last = line.find_last_of('"');
    if (last == pos)
        Fail(where, "literal not closed");
    if (line.find_first_not_of(" \t", last + 1) != std::string::npos)
        Fail(where, "text after the closing quote");
    return line.substr(pos + 1, last - pos - 1);
}

std::vector<std::string> ReadSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, "cannot be read");
    std::map<int, std::string> entries;
    int current = -1;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string where = path + ":" + std::to_string(lineNumber);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t pos = line.find_first_not_of(" \t");
        if (pos == std::string::npos || line[pos] == '#')
            continue;
        if (line[pos] == '"') {
            if (current < 0)
                Fail(where, "literal without an entry number");
            entries[current] += ReadLiteral(line, pos, where);
        } else {
            size_t end = pos;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
            if (end == pos || end - pos > 4)
                Fail(where, "expected NUMBER = \"text\"");
            const int number = std::stoi(line.substr(pos, end - pos));
            if (number > kMaxTextNumber)
                Fail(where, "text number too large");
            if (entries.count(number))
                Fail(where, "text " + std::to_string(number) + " defined twice");
            pos = line.find_first_not_of(" \t", end);
            if (pos == std::string::npos || line[pos] != '=')
                Fail(where, "expected '=' after the number");
            current = number;
            entries[current] = ReadLiteral(line, pos + 1, where);
        }
    }
    std::vector<std::string> texts(entries.empty() ? 0 : static_cast<size_t>(entries.rbegin()->first) + 1);
    for (const auto& [number, text] : entries) {
        if (text.size() > kMaxTextLength)
            Fail(path, "text " + std::to_string(number) + " is longer than 4096 bytes");
        texts[static_cast<size_t>(number)] = text;
    }
    return texts;
}

void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> PlainHeader(const std::vector<std::string>& texts) {
    std::vector<uint8_t> header;
    PutUint32(header, static_cast<uint32_t>(texts.size()));
    uint32_t end = 0;
    for (const std::string& text : texts) {
        end += static_cast<uint32_t>(text.size());
        PutUint32(header, end);
    }
    return header;
}

// A fixed pseudo-random stream, adjusted where a header byte would encipher to 0. A key byte
// is never 0, which would leave the byte in the clear.
std::vector<uint8_t> ChooseKey(const std::vector<Table>& tables) {
    std::vector<std::vector<bool>> forbidden(kKeyLength, std::vector<bool>(256, false));
    for (const Table& table : tables) {
        for (size_t i = 0; i < table.header.size(); ++i)
            forbidden[(kCountKeyPosition + i) % kKeyLength][table.header[i]] = true;
    }
    std::vector<uint8_t> key(kKeyLength);
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < kKeyLength; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        unsigned value = state & 0xFF;
        for (int tries = 0; value == 0 || forbidden[i][value]; ++tries) {
            if (tries > 256)
                Fail("key stream", "no key byte fits position " + std::to_string(i));
            value = (value + 1) & 0xFF;
        }
        key[i] = static_cast<uint8_t>(value);
    }
    return key;
}

std::vector<uint8_t> Encipher(const Table& table, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < table.header.size(); ++i) {
        const uint8_t plain = table.header[i];
        out.push_back(plain == 0 ? 0 : static_cast<uint8_t>(plain ^ key[(kCountKeyPosition + i) % kKeyLength]));
    }
    for (const std::string& text : table.texts) {
        for (size_t i = 0; i < text.size(); ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ key[i % kKeyLength]));
    }
    return out;
}

void WriteArray(std::ostream& out, const std::string& symbol, const std::vector<uint8_t>& bytes) {
    out << "inline constexpr unsigned char " << symbol << "[" << bytes.size() << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: MakeTextTable OUTPUT SOURCE SYMBOL [SOURCE SYMBOL ...]\n";
        return 2;
    }
    try {
        std::vector<Table> tables;
        for (int i = 2; i + 1 < argc; i += 2) {
            Table table{argv[i], argv[i + 1], ReadSource(argv[i]), {}};
            table.header = PlainHeader(table.texts);
            tables.push_back(std::move(table));
        }
        const std::vector<uint8_t> key = ChooseKey(tables);

        std::ostringstream out;
        out << "// Generated at build time by MakeTextTable; do not edit.\n#pragma once\n\n";
        WriteArray(out, "kProgramKeyStream", key);
        for (const Table& table : tables) {
            out << "\n// From " << table.source << ": " << table.texts.size() << " texts.\n";
            WriteArray(out, table.symbol, Encipher(table, key));
        }
        // Written only when it changed, so an unchanged table rebuilds nothing.
        std::string previous;
        {
            std::ifstream old(argv[1], std::ios::binary);
            previous.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
        }
        if (previous != out.str()) {
            std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
            file << out.str();
            if (!file.flush())
                Fail(argv[1], "cannot be written");
        }
    } catch (const std::exception& e) {
        std::cerr << "MakeTextTable: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
