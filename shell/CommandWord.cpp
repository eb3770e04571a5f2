#include "shell/CommandWord.h"

#include <cstdio>

namespace shell {
namespace {

std::string CutBefore(const std::string& text, char mark) {
    const size_t at = text.size() > 1 ? text.find(mark, 1) : std::string::npos;
    return at == std::string::npos ? text : text.substr(0, at);
}

}  // namespace

std::string CommandWord(const std::string& commandLine) { return CutBefore(CutBefore(commandLine, '/'), '='); }

std::string TrimmedCommandWord(const std::string& commandLine) {
    std::string word = CommandWord(commandLine);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r' || word.back() == '\n' ||
                             word.back() == '\v' || word.back() == '\f'))
        word.pop_back();
    return word;
}

std::string PrintableWord(const std::string& word) {
    std::string printable;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

}  // namespace shell
