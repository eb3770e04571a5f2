/*
 * Cuts the command word out of a launcher's command line and prepares it for comparison or
 * display.
 */
#include "shell/CommandWord.h"

#include "common/CLogFile.h"

namespace shell {
namespace {

std::string CutBefore(const std::string& text, char mark) {
    // A text of one character or none has no second character to search from and is returned
    // whole.
    const size_t at = text.size() > 1 ? text.find(mark, 1) : std::string::npos;
    return at == std::string::npos ? text : text.substr(0, at);
}

}  // namespace

std::string CommandWord(const std::string& commandLine) { return CutBefore(CutBefore(commandLine, '/'), '='); }

// Trims after the cut, so "/Quit =1" becomes "/Quit " and then "/Quit".
std::string TrimmedCommandWord(const std::string& commandLine) {
    std::string word = CommandWord(commandLine);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r' || word.back() == '\n' ||
                             word.back() == '\v' || word.back() == '\f'))
        word.pop_back();
    return word;
}

std::string PrintableWord(const std::string& word) { return common::EscapeLogText(word); }

}  // namespace shell
