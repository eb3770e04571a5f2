/*
 * Cuts a text into lines of limited width, counting UTF-8 characters while working with byte
 * offsets. Each pass finds where the width ends, then picks a blank, a slash or a hard cut before
 * it, and moves on by at least one byte.
 */
#include "engine/notices/LineBreaks.h"

namespace engine {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The byte offset `characters` characters after `from`; text.size() when the text ends before.
size_t AfterCharacters(std::string_view text, size_t from, size_t characters) {
    size_t at = from;
    for (size_t counted = 0; at < text.size(); ++at) {
        if (!StartsCharacter(text[at]))
            continue;
        if (counted == characters)
            return at;
        ++counted;
    }
    return text.size();
}

}  // namespace

std::string BreakAtWords(std::string_view text, size_t width, std::string_view lineBreak) {
    std::string lines;
    size_t start = 0;
    while (width > 0) {
        // With width 5, "hola mundo" gives end 5 at the "m"; the blank at 4 is the cut, leaving
        // "hola" and "mundo".
        const size_t end = AfterCharacters(text, start, width);
        if (end == text.size())
            break;
        const std::string_view line = text.substr(start, end - start);
        if (text[end] == ' ') {
            lines.append(line).append(lineBreak);
            start = end + 1;
            continue;
        }
        size_t at = line.rfind(' ');
        // A blank at offset 0 is passed over, as cutting there would give an empty line.
        if (at != std::string_view::npos && at > 0) {
            lines.append(line.substr(0, at)).append(lineBreak);
            start += at + 1;
            continue;
        }
        at = line.rfind('/');
        const size_t taken = at != std::string_view::npos && at > 0 ? at + 1 : line.size();
        lines.append(line.substr(0, taken)).append(lineBreak);
        start += taken;
    }
    return lines.append(text.substr(start));
}

}  // namespace engine
