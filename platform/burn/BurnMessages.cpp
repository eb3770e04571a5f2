/*
 * Looks for the first bracketed triple of hexadecimal numbers in a message and turns its second
 * and third numbers into one code. A bracket that does not fit the pattern is passed over and the
 * search goes on at the next one.
 */
#include "platform/burn/BurnMessages.h"

#include <cctype>

namespace platform {

namespace {

// A hexadecimal number of one to `maxDigits` digits at `pos`, which moves past it; -1 when none.
int ReadHex(const std::string& text, size_t& pos, size_t maxDigits) {
    int value = 0;
    size_t digits = 0;
    while (pos < text.size() && digits < maxDigits && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
        ++pos;
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

bool Skip(const std::string& text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

int SenseCodeOfMessage(const std::string& message) {
    for (size_t open = message.find('['); open != std::string::npos; open = message.find('[', open + 1)) {
        size_t pos = open + 1;
        const int key = ReadHex(message, pos, 1);
        if (key < 0 || !Skip(message, pos, ' '))
            continue;
        const int asc = ReadHex(message, pos, 2);
        if (asc < 0 || !Skip(message, pos, ' '))
            continue;
        const int ascq = ReadHex(message, pos, 2);
        if (ascq < 0 || !Skip(message, pos, ']'))
            continue;
        // ASC 0 gives 0 whatever the ASCQ is: "[2 00 05]" would otherwise yield 5, which is the
        // kit code JobFailed. "[5 21 02]" gives 33 x 256 + 2 = 8450.
        return asc == 0 ? 0 : asc * 256 + ascq;
    }
    return 0;
}

}  // namespace platform
